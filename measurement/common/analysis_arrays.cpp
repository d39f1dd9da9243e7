#include "measurement/common/analysis_arrays.h"

namespace veltrum {

void ClearStage1Tables() {
  AnalysisArrays& a = Arrays();
  for (int r = 1; r <= 2; ++r) {
    a.RR[r].Fill(0);
    a.Eks[r].Fill(0);
    a.Arit[r].Fill(0);
    a.X6[r].Fill(0);
    a.QrsEnd[r].Fill(0);
    a.RR_[r] = 0;
    a.Cikl[r] = 0;
    a.Porad[r].Fill(0);
  }
  FillAll(a.isk, std::uint8_t{0});
  for (LeadCyc40* t : {&a.izl, &a.diz, &a.Qn, &a.Q0, &a.R3, &a.S1, &a.R, &a.S0, &a.R2, &a.S2, &a.ST})
    FillAll(*t, std::int16_t{0});
  FillAll(a.uiz, kMissingReal);
  a.Css = 0;
  a.micss = 0;
  a.macss = 1000;
  a.Ar_w = 0;
  a.Ekstr = 0;
  a.R_R = 0;
  a.RRNormal = 0;
}

void ClearStage2Tables() {
  AnalysisArrays& a = Arrays();
  a.Trem.Fill(0);
  a.trepet = a.trep_p = a.trep_s = a.AtrialRate = 0;
  a.AtrAmp.Fill(0);
  FillAll(a.Xt, std::int16_t{0});
}

void ClearStage3Tables() {
  AnalysisArrays& a = Arrays();
  a.Op1 = a.Op13 = a.Op15 = a.Op18 = a.Op20 = 0;
  for (RowArr30* t : {&a.RowPt1, &a.RowPt5, &a.RowPt6, &a.RowPt13, &a.RowPt15, &a.RowPt18, &a.RowPt20, &a.RowPt6b})
    FillAll(*t, std::int16_t{0});
  for (RowByte30* t : {&a.RefMatch, &a.RowPConfirmed, &a.RowPSteep}) FillAll(*t, std::uint8_t{0});
  FillAll(a.RefPts, std::int16_t{0});
  a.RefWaveOffset = 0;
  a.AvgOnsetPos = 0;
}

void ClearStage3PassTables() {
  AnalysisArrays& a = Arrays();
  for (int l = 1; l <= 12; ++l) {
    for (int k = 0; k <= 30; ++k) {
      a.C3[l][k].Fill(0);
      a.RecogFail[l][k] = 0;
    }
    for (int k = 1; k <= 30; ++k) {
      a.P3[l][k].Fill(0);
      a.PApexInT[l][k] = a.PAmpInT[l][k] = a.POnsetInT[l][k] = a.PPosBlocked[l][k] = 0;
    }
  }
  FillAll(a.RowPApexInT, std::int16_t{0});
  for (RowByte30* t : {&a.RowPInTMark, &a.RowPInTLarge, &a.RowCycleOk}) FillAll(*t, std::uint8_t{0});
}

}  // namespace veltrum
