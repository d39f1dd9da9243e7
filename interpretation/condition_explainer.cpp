#include "interpretation/condition_explainer.h"

#include <utility>

namespace veltrum {
namespace {

ConditionExplainerFn& Installed() {
  static ConditionExplainerFn fn;
  return fn;
}

}  // namespace

void InstallConditionExplainer(ConditionExplainerFn fn) { Installed() = std::move(fn); }

void ExplainCondition(int type, int number) {
  if (Installed()) Installed()(type, number);
}

}  // namespace veltrum
