/*
 * Rewrites the generator's options so that a bundle branch block or hypertrophy voltage becomes
 * plain amplitudes and a QRS form. WithVentricularForms works on a copy: ApplyBlock replaces the
 * table first, then ApplyLvhVoltage scales what is there, so the requested voltage also holds for
 * a block. ValidateVentricularForms has to accept the options beforehand, since the scaling
 * divides by the table's own voltage.
 */
#include "simulation/ventricular_forms.h"

#include <algorithm>
#include <cmath>

#include "archive/glob.h"

namespace veltrum::synth {
namespace {

// At the usual gain of 10 mm per mV, 1 mm is 0.1 mV, or 10 of the 100 units in a mV.
constexpr double kUnitsPerMm = 10;

// Q, R, S, ST and T of I, II, V1..V6 for a block morphology (P and U stay the table's).
struct QrsT {
  double Q, R, S, ST, T;
};
using BlockTable = QrsT[kRecordedCount];

// Left: the frontal axis stays near +45 degrees; aVL (I - II/2) keeps a small positive complex.
constexpr BlockTable kLeftBlock = {{0, 60, 0, 0, -20},    {0, 130, -10, 0, -15}, {0, 15, -150, 0, 35},
                                   {0, 20, -180, 0, 40},   {0, 30, -130, 0, 30},  {0, 90, -60, 0, 10},
                                   {0, 140, 0, 0, -25},    {0, 120, 0, 0, -25}};
// Right: V1 and V2 drawn as rSR' from their R + |S|; the S of I, V5 and V6 broad and marked.
constexpr BlockTable kRightBlock = {{-5, 80, -30, 0, 20},   {-8, 110, -25, 0, 30}, {0, 25, -110, 0, -20},
                                    {0, 50, -140, 0, -15},  {0, 80, -90, 0, 30},   {0, 130, -60, 0, 40},
                                    {-5, 140, -40, 0, 35},  {-8, 120, -35, 0, 25}};

constexpr int kV1 = 3, kV2 = 4, kV5 = 7, kV6 = 8;  // recorded signal numbers
constexpr int kLeadV2 = kLeadV1 + 1, kLeadV5 = kLeadV6 - 1;

// The amplitudes count from 1 and the block table from 0, hence k - 1.
void ApplyBlockTable(const BlockTable& t, RecordedAmps& a) {
  for (int k = 1; k <= kRecordedCount; ++k) {
    const QrsT& r = t[k - 1];
    a[k].Q = r.Q, a[k].R = r.R, a[k].S = r.S, a[k].ST = r.ST, a[k].T = r.T;
  }
}

void ApplyBlock(SynthOptions& o) {
  switch (o.Bbb) {
    case BundleBranchBlock::kLeft:
      ApplyBlockTable(kLeftBlock, o.Sinus);
      o.QrsShape = QrsForm::kNotched;
      o.QrsFormLeads = {kLeadI, kLeadV5, kLeadV6};
      break;
    case BundleBranchBlock::kRight:
      ApplyBlockTable(kRightBlock, o.Sinus);
      o.QrsShape = QrsForm::kRsr;
      o.QrsFormLeads = {kLeadV1, kLeadV2};
      break;
    case BundleBranchBlock::kNone: break;
  }
}

// The left block table gives (150 + 140) / 10 = 29 mm; asking for 58 makes f = 2, so S of V1
// becomes -300 and R of V5 280, again 58 mm.
void ApplyLvhVoltage(SynthOptions& o) {
  if (o.LvhSokolowMm <= 0) return;
  const double f = o.LvhSokolowMm / SokolowMm(o.Sinus);
  for (int k : {kV1, kV2}) o.Sinus[k].S *= f;
  for (int k : {kV5, kV6}) o.Sinus[k].R *= f;
}

struct NamedBlock {
  BundleBranchBlock block;
  const char* name;
};
constexpr NamedBlock kBlocks[] = {
    {BundleBranchBlock::kNone, "none"}, {BundleBranchBlock::kLeft, "left"}, {BundleBranchBlock::kRight, "right"}};

}  // namespace

SynthOptions WithVentricularForms(const SynthOptions& o) {
  SynthOptions r = o;
  ApplyBlock(r);
  ApplyLvhVoltage(r);
  return r;
}

double SokolowMm(const RecordedAmps& a) {
  return (std::fabs(a[kV1].S) + std::max(a[kV5].R, a[kV6].R)) / kUnitsPerMm;
}

const char* BundleBranchBlockName(BundleBranchBlock b) {
  for (const NamedBlock& e : kBlocks)
    if (e.block == b) return e.name;
  return "none";
}

// Matches the exact name, case included; on an unknown name b keeps its value.
bool ParseBundleBranchBlock(const std::string& name, BundleBranchBlock& b) {
  for (const NamedBlock& e : kBlocks)
    if (name == e.name) {
      b = e.block;
      return true;
    }
  return false;
}

std::string ValidateVentricularForms(const SynthOptions& o) {
  // ApplyBlock would overwrite a form or lead list given by the caller, so the combination is
  // refused.
  if (o.Bbb != BundleBranchBlock::kNone && (o.QrsShape != QrsForm::kTable || !o.QrsFormLeads.empty()))
    return "Блокада ножки пучка Гиса задаёт форму QRS сама: форму QRS задавать нельзя";
  // Written as a negated range so that NaN is refused too; 0 means no scaling.
  if (!(o.LvhSokolowMm >= 0 && o.LvhSokolowMm <= 100))
    return "Вольтаж гипертрофии левого желудочка задаётся от 0 до 100 мм";
  // Measures the table that will really be scaled, after the block is applied, because a zero or
  // negative voltage gives no usable factor.
  SynthOptions block = o;
  ApplyBlock(block);
  if (o.LvhSokolowMm > 0 && !(SokolowMm(block.Sinus) > 0))
    return "Вольтаж гипертрофии задаётся только при зубцах S в V1 или R в V5-V6";
  return {};
}

}  // namespace veltrum::synth
