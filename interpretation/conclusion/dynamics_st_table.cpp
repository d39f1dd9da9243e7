/*
 * Builds the ST/T comparison table in two stages that share TableLeads and DynStatus[2].
 * CollectStTLeads walks the ST-T statements in print order, follows their parts down to the
 * conditions behind them and gathers the leads those conditions found; WriteStTTable then keeps
 * the leads whose values changed enough and prints them. Collection has to come first, once the
 * statement levels are final, because a zero DynStatus[2] ends the writing at once.
 */
#include "interpretation/conclusion/dynamics_st_table.h"

#include <array>
#include <cmath>
#include <string>

#include "archive/analysis_globals.h"
#include "archive/glob.h"
#include "interpretation/conclusion/dynamics_state.h"
#include "interpretation/conclusion/rule_base.h"
#include "interpretation/conclusion/rule_truth.h"
#include "platform/number_format.h"

namespace veltrum {
namespace {

constexpr std::array<int, 3> kColumns = {pmST, pmTPlus, pmTMinus};

void AddLeads(const FoundLeadRow& row) {
  for (const std::uint8_t lead : row)
    if (lead >= 1 && lead <= 12) DynamicsText().TableLeads[lead] = true;
}

// The found leads of dynamics compound k or change k (by the record's Num); onlyHolding: only when
// that condition holds.
void AddConditionLeads(int type, int k, bool onlyHolding) {
  const RuleBase& rb = Rules();
  int num = 0;
  if (type == 5 && rb.DynCompoundConds.Has(k)) num = rb.DynCompoundConds[k].Num;
  else if (type == 9 && rb.DynamicsConds.Has(k)) num = rb.DynamicsConds[k].Num;
  FoundLeadRow* row = Truth().FoundLeads(type, num);
  if (row == nullptr) return;
  if (onlyHolding && *Truth().Truth.Slot(type, num) == 0) return;
  AddLeads(*row);
}

void AddPartLeads(int type, int k) {
  if (type == 5 || type == 9) {
    AddConditionLeads(type, k, false);
    return;
  }
  // A count refers to further conditions, and only those that hold give leads; a part that is
  // itself a compound or a change gives its leads without that test.
  if (type != 6 || !Rules().DynCountConds.Has(k)) return;
  const CountCondRec& count = Rules().DynCountConds[k];
  for (int i = 1; i <= 16; ++i)
    if (count.Types[i] == 5 || count.Types[i] == 9) AddConditionLeads(count.Types[i], count.Nums[i], true);
}

// The parts of statement s whose zone is present for it.
void AddStatementLeads(int s) {
  const StatementRec& rec = Rules().Statements[s];
  for (int i = 1; i <= 8; ++i) {
    const int z = rec.PartZones[i];
    if (z >= 1 && z <= 7 && Truth().StatementZones[s][z] == 1) AddPartLeads(rec.PartTypes[i], rec.PartNums[i]);
  }
}

// With an earlier value of 3 a change must exceed 0.5, so 0.45 is not marked and 0.55 is. With an
// earlier value of 1 a change of 0.45 is enough, since 0.4 is then the higher bound.
bool Marked(double current, double earlier) {
  const double d = std::fabs(current - earlier), e = earlier;
  return (d > 0.5 && d > e / 5) || (d >= 0.4 && d > e / 6);
}

bool ColumnMarked(int lead, int column) {
  return Marked(Glob().CurMeas.TC[lead][column], Glob().PrevMeas.TC[lead][column]);
}

std::string TableRow(int lead) {
  std::string name = LeadNames()[lead].Str();
  // Padding or cutting to three characters keeps the row under the headings: a blank and the name
  // fill four places, and each column holds two values of four with a bar between.
  name.resize(3, ' ');
  std::string row = " " + name;
  for (const int column : kColumns) {
    row += '|';
    if (ColumnMarked(lead, column))
      row += FormatFixed(Glob().PrevMeas.TC[lead][column], 4, 1) + "|" + FormatFixed(Glob().CurMeas.TC[lead][column], 4, 1);
    else
      row += "    |    ";
  }
  return row + "|";
}

}  // namespace

void CollectStTLeads() {
  DynamicsTextState& dyn = DynamicsText();
  const auto& order = Rules().StatementGroups.PrintOrder;
  for (int i = 1; i <= StatementCapacity && order[i] > 0; ++i) {
    const int s = order[i];
    if (s > StatementCapacity || Truth().Truth.Levels[s] <= 2) continue;
    // Class 2 wins in either order: 76 before 68 ends at 2, and 76 after 68 leaves the 2 in place.
    if (s == 68 || s == 74 || s == 75 || s == 84 || s == 85) dyn.DynStatus[2] = 2;
    else if (s == 76 || s == 81) dyn.DynStatus[2] = dyn.DynStatus[2] == 0 ? 1 : dyn.DynStatus[2];
    else continue;
    AddStatementLeads(s);
  }
}

void WriteStTTable() {
  DynamicsTextState& dyn = DynamicsText();
  if (dyn.DynStatus[2] == 0) return;
  bool any = false;
  for (int lead = 1; lead <= 12; ++lead) {
    if (!dyn.TableLeads[lead]) continue;
    bool marked = false;
    for (const int column : kColumns) marked = marked || ColumnMarked(lead, column);
    // TableLeads is narrowed before anything is written, so a table without rows leaves no heading
    // behind.
    dyn.TableLeads[lead] = marked;
    any = any || marked;
  }
  if (!any) return;
  TextFile& zakl = Glob().ZaklFile;
  zakl.WriteLine("0");
  zakl.WriteLine(Ansi("Отв.|   ST    |    T+   |    T-   |"));
  zakl.WriteLine(Ansi("    |было|стал|было|стал|было|стал|"));
  for (int lead = 1; lead <= 12; ++lead)
    if (dyn.TableLeads[lead]) zakl.WriteLine(TableRow(lead));
  zakl.WriteLine("1");
}

}  // namespace veltrum
