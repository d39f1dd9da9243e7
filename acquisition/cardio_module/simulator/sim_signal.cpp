#include "acquisition/cardio_module/simulator/sim_signal.h"

#include <algorithm>
#include <cmath>

#include "archive/glob.h"
#include "simulation/synthesize.h"

namespace veltrum::cm::sim {

namespace {

// One record of the generator with its first R at one interval; the part from shortly before that
// beat's P wave over the whole intervals that fit (the last beat of the record left out).
void AppendRecord(double rate, std::uint64_t seed, int length, TSignal& s) {
  synth::SynthOptions o;
  o.HeartRate = rate;
  o.Seed = seed;
  const int interval = static_cast<int>(std::nearbyint(15000.0 / rate));
  o.FirstR = interval;
  const synth::SynthResult r = synth::Synthesize(o);
  const int start = interval - static_cast<int>(std::nearbyint(0.35 * interval));
  const int whole = std::max(1, (ECGLen - start) / interval - 1);
  for (int i = 0; i < whole * interval && static_cast<int>(s[0].size()) < length; ++i)
    for (int l = 0; l < 12; ++l) s[l].push_back(r.Ecg[l + 1][start + 1 + i]);
}

// A raised-cosine bump of height h over [a, b) ms, at time t ms.
double Bump(double t, double a, double b, double h) {
  if (t < a || t >= b) return 0;
  return h * 0.5 * (1 - std::cos(2 * M_PI * (t - a) / (b - a)));
}

// A pulse of height h over [a, b) ms, at time t ms: a flat top over the middle `top` of its width between
// raised-cosine flanks. The R wave is drawn so: a sharp apex would be missed by the 4-ms samples and cut
// by the analysis filter, and the module check would read it low.
double Pulse(double t, double a, double b, double top, double h) {
  const double flank = (b - a) * (1 - top) / 2;
  if (t < a || t >= b) return 0;
  if (t < a + flank) return h * 0.5 * (1 - std::cos(M_PI * (t - a) / flank));
  if (t >= b - flank) return h * 0.5 * (1 - std::cos(M_PI * (b - t) / flank));
  return h;
}

double Mid(double lo, double hi) { return (lo + hi) / 2; }

// A value of band column c for S: the centre of group 1's band, unless S/2 (aVL, aVF, group 2) or S/3 (the
// chest leads, group 3) would then leave their bands; then the centre of what all three bands allow.
// (Only the ST level needs this: 1.15 mm would give 0.38 mm in V1..V6, below their 0.4.)
double Level(int c) {
  const double lo = std::max({NominalLow[1][c], 2 * NominalLow[2][c], 3 * NominalLow[3][c]});
  const double hi = std::min({NominalHigh[1][c], 2 * NominalHigh[2][c], 3 * NominalHigh[3][c]});
  const double centre = Mid(NominalLow[1][c], NominalHigh[1][c]);
  return centre >= lo && centre <= hi ? centre : Mid(lo, hi);
}

// The complex at t ms from the QRS onset, in signal units (band values are millimetres at 10 mm/mV,
// so one millimetre is 10 units; durations are seconds, the intervals at the centres of theirs).
double Complex(double t) {
  const double P = 10 * Level(1);
  const double Q = 10 * Level(2);
  const double R = 10 * Level(3);
  const double R2 = 10 * Level(4);
  const double ST = 10 * Level(5);
  const double T = 10 * Level(6);
  const double qDur = 1000 * Mid(NominalLow[1][7], NominalHigh[1][7]);
  const double pDur = 1000 * Mid(NominalIntLow[1], NominalIntHigh[1]);
  const double pq = 1000 * Mid(NominalIntLow[2], NominalIntHigh[2]);
  const double qrs = 1000 * Mid(NominalIntLow[3], NominalIntHigh[3]);
  const double qt = 1000 * Mid(NominalIntLow[4], NominalIntHigh[4]);
  double v = Bump(t, -pq, -pq + pDur, P);
  v += Bump(t, 0, qDur, -Q);
  const double r1End = qDur + (qrs - qDur) * 0.45;
  v += Pulse(t, qDur, r1End, 0.4, R);
  const double r2Start = r1End + (qrs - r1End) * 0.1;
  v += Bump(t, r2Start, qrs, R2);
  // The ST level from the end of the QRS into the T wave, down to the base line at the T wave's trough, so
  // that the trough lies at -T from the base line (on a ramp the check would read T short).
  const double tStart = qrs + 0.35 * (qt - qrs);
  const double tMid = (tStart + qt) / 2;
  if (t >= qrs && t < tMid) v += t < tStart ? ST : ST * 0.5 * (1 + std::cos(M_PI * (t - tStart) / (tMid - tStart)));
  v += Bump(t, tStart, qt, -T);
  return v;
}

}  // namespace

TSignal MakeRhythm(double rate, std::uint64_t seed, int length) {
  TSignal s;
  for (std::uint64_t k = 0; static_cast<int>(s[0].size()) < length; ++k) AppendRecord(rate, seed + k, length, s);
  return s;
}

TSignal MakeVerification(int length) {
  constexpr double kInterval = 60000.0 / 45;  // ms
  constexpr double kFirstQrs = 400;           // ms
  TSignal s;
  for (int i = 0; i < length; ++i) {
    const double t = 4.0 * i;
    const double sinceFirst = t - kFirstQrs + 300;  // a complex starts 300 ms before its QRS (its P)
    const double phase = sinceFirst < 0 ? -1 : std::fmod(sinceFirst, kInterval) - 300;
    const double S = phase < -300 ? 0 : Complex(phase);
    const auto u = [](double x) { return static_cast<std::int16_t>(std::nearbyint(x)); };
    const std::array<double, 12> leads{S, S, 0, -S, S / 2, S / 2, S / 3, S / 3, S / 3, S / 3, S / 3, S / 3};
    for (int l = 0; l < 12; ++l) s[l].push_back(u(leads[l]));
  }
  return s;
}

}  // namespace veltrum::cm::sim
