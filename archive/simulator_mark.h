#pragma once
// The mark of an examination that a simulated device delivered (the simulated cardio module, the
// simulated cardiographs): "Имитатор" at the head of its comment, so the catalogue, the ECG work window
// and the printed protocol tell a synthetic ECG from a patient's. Every analysis whose result an
// examination takes goes through TakeAnalysisResult, which keeps the mark in front of the short text.
// Texts are code page 1251 (the examination's working code page).
#include <string>

#include "archive/pacient_info.h"

namespace veltrum {

/// "Имитатор".
std::string SimulatorMark();
/// The comment begins with the mark (alone or followed by a space).
bool HasSimulatorMark(const TPacientInfo& p);
/// Puts the mark at the head of the comment (once).
void MarkSimulated(TPacientInfo& p);
/// The examination takes the result of the analysis just run: its comment := the analysis's short text
/// (`Glob().AnIsh.Q`, in the archive's code page), after the mark when the examination carries it, and
/// its result codes := `Glob().CurZaklu`.
void TakeAnalysisResult(TPacientInfo& p);

}  // namespace veltrum
