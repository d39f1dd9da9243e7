#pragma once
// Where the phrase writer sends the conditions that made an explained statement hold (statements of
// Explain 1). The printer of the condition explanations installs itself here; until one is installed
// nothing is printed for them.
#include <functional>

namespace veltrum {

/// Prints condition (type, number) into the conclusion.
using ConditionExplainerFn = std::function<void(int type, int number)>;

/// Installs the printer (an empty function uninstalls it).
void InstallConditionExplainer(ConditionExplainerFn fn);

/// Hands condition (type, number) to the installed printer; nothing without one.
void ExplainCondition(int type, int number);

}  // namespace veltrum
