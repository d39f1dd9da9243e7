#pragma once
// The mark of an examination that a simulated device delivered (the simulated cardio module, the
// simulated cardiographs): "Имитатор" at the head of its comment, so the catalogue, the ECG work window
// and the printed protocol tell a synthetic ECG from a patient's. Every analysis that writes its short
// text into the comment writes it through AnalysisComment, which keeps the mark in front of it.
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
/// The comment := the analysis's short text, after the mark when the examination carries it.
void SetAnalysisComment(TPacientInfo& p, const std::string& analysisComment);

}  // namespace veltrum
