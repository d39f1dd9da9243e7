#pragma once
// The consistency rules between particular conclusion statements, applied in order by the conclusion
// writer after the rule program has settled the levels and zones. They refer to statements and
// conditions by number; a rule base of other contents keeps the same numbers' roles.
//
// Notation of the comments: Sn the level of statement n, Zn.z its zone mark in zone z, C1.n, C2.n, C5.n,
// C6.n the truth of condition n of type 1, 2, 5, 6; Link(a -> b, v) is LinkStatements(a, b, v);
// "drop n" sets Sn := 1 when none of its zone marks is 1 (present). The rules read and write the
// levels and zones of the truth state (interpretation/conclusion/rule_truth.h) and the work flags, MaxUrgency,
// FocusState and PeriInfarctFlag of the writer state (interpretation/conclusion/conclusion_state.h).

namespace veltrum {

void ConsistencyRule1();   ///< H := S3 >= 3
void ConsistencyRule2();   ///< S55 >= 3 clears 1, 58, 18
void ConsistencyRule3();   ///< a heart rate of 35 or less makes the ECG urgent
void ConsistencyRule4();   ///< 13 and 53 pass into 27 by shared zones while C1.103 and C1.72 hold
void ConsistencyRule5();   ///< 11, 14, 98, 100 or 57 under C1.103 give S27 := 5
void ConsistencyRule6();   ///< the loop of 27, 13, 53, 98, 14 and the reciprocal changes
void ConsistencyRule7();   ///< drop 19, 3, 57, 103
void ConsistencyRule8();   ///< 11 and 100 pass into a firm 27
void ConsistencyRule9();   ///< zones of 11 shared with firm 57, 19, 3 become provisional
void ConsistencyRule10();  ///< a firm 11 passes into 100
void ConsistencyRule11();  ///< B, D: strong zones of 27, 13, 98 with weak-marked 19, 57
void ConsistencyRule12();  ///< 58 into 16; 16 loses zones by B and D
void ConsistencyRule13();  ///< 58 loses zones by B and D
void ConsistencyRule14();  ///< 45 or 107 without 27 clear 1, 18, 3, 103, 58 and pass 11, 19, 100 into 18
void ConsistencyRule15();  ///< 14 and 1 into 98; 98 with 13 or 53 in common zones gives 27
void ConsistencyRule16();  ///< infarct zones make 103, 19, 57 provisional there; clear 18, 1, 58
void ConsistencyRule17();  ///< S103 := 1 under 27, 98, 100
void ConsistencyRule18();  ///< S67 := 1 and the peri-infarct zones of 19
void ConsistencyRule19();  ///< S6 := 2 with 67 and C2.263
void ConsistencyRule20();  ///< 57 into a firm 27
void ConsistencyRule21();  ///< G := E
void ConsistencyRule22();  ///< focal changes: 57, 19, 3 into 98 in common zones
void ConsistencyRule23();  ///< 14: G, provisional zones of 57, 1 into 14
void ConsistencyRule24();  ///< G := 1 under 100
void ConsistencyRule25();  ///< 11 and 18 merge
void ConsistencyRule26();  ///< 11 or 100 with 14 are cleared
void ConsistencyRule27();  ///< 19 and 3 into 57
void ConsistencyRule28();  ///< 14 and 11 into 3 when nothing else asks; FocusState := 1
void ConsistencyRule29();  ///< 3 into 19
void ConsistencyRule30();  ///< S58 := 1 unless nothing above weak among the ischaemia statements
void ConsistencyRule31();  ///< 1, 18, 58, 103 into 3
void ConsistencyRule32();  ///< 58 into 1, 103 into 18
void ConsistencyRule33();  ///< 1, 58 and 18, 103 raise each other to 5
void ConsistencyRule34();  ///< P: statement 88 alone with 19, 18 or 103
void ConsistencyRule35();  ///< P clears 1, 18, 103, 3 and sets S88
void ConsistencyRule36();  ///< weak 1, 18, 103 cleared when a firm ischaemia statement holds
void ConsistencyRule37();  ///< S33 = 4 without P clears 1, 18, 103, 3, 63, 16, 58
void ConsistencyRule38();  ///< weak 13 or 53 with C6.3 or C6.6 give S60 := 4

/// Rules 1 to 38 in order.
void ApplyConsistencyRules();

}  // namespace veltrum
