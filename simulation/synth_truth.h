#pragma once
// Ground truth of a synthetic record. Positions are 1-based samples of the row they belong to (250 Hz);
// a wave cut by the record's edge keeps its true onset or end, which may then lie outside 1..N.
#include <cstdint>
#include <vector>

#include "platform/checked_array.h"
#include "simulation/beat_schedule.h"
#include "simulation/synth_options.h"
#include "simulation/wave_shapes.h"

namespace veltrum::synth {

struct TruthBeat {
  int Row = 1;
  int R = 0;                 ///< R apex; 0 for a blocked P
  BeatKind Kind = BeatKind::kNormal;
  bool Wide = false;
  PShape PForm = PShape::kTable;  ///< form of the P wave (kAbsent: P not Present)
  int QrsWidth = 0;          ///< samples
  int RRBefore = 0;          ///< samples from the previous QRS of the timeline; 0 for the first
  WaveSpan P, Qrs, ST, T, U;
  CheckedArray<WaveAmps, 1, 12> Amps{};  ///< peak of each wave in every lead (limb leads derived)
  FormTruth Forms;           ///< QRS waves as drawn in the QRS form's leads, ST form, hidden P
};

struct TruthAtrialWave {  ///< one flutter wave; Peak is its trough
  int Row = 1;
  WaveSpan Span;
};

struct TruthSpike {
  int Row = 1;
  int Lead = 0;   ///< recorded lead (I, II, V1..V6); the limb leads derived from I or II carry it too
  int Pos = 0;
  double Amp = 0;
};

struct SynthTruth {
  std::uint64_t Seed = 0;
  int Channels = 12;
  int Rows = 1;
  int SamplesPerRow = 2500;
  int EcgType = 1;
  int NominalRR = 0;
  bool Flutter = false, Fibrillation = false, Block21 = false;
  TShape TWave = TShape::kTable;
  BundleBranchBlock Bbb = BundleBranchBlock::kNone;
  double LvhSokolowMm = 0;  ///< the drawn Sokolow-Lyon voltage of the LVH option; 0 without it
  int FlutterPeriod = 0, FlutterRatio = 0;  ///< flutter only: samples per wave, beats per wave (N:1)
  double Noise = 0, Hum = 0, Wander = 0, Drift = 0;
  int Clip = 0;
  CheckedArray2<int, 1, 2, 1, 12> RowLeads{};  ///< lead of each channel of each row (0 past the channels)
  std::vector<TruthBeat> Beats;                ///< in time order over the rows
  std::vector<TruthAtrialWave> FlutterWaves;
  std::vector<TruthSpike> Spikes;
};

/// Text name of a beat kind in the truth file.
const char* BeatKindName(BeatKind k);

}  // namespace veltrum::synth
