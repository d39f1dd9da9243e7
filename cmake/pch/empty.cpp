// The translation unit of a precompiled-header target: the headers come from the target's list.
