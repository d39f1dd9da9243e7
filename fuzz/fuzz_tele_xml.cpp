// Fuzz target: DATA.xml of a tele-ECG job, both readers. Input: [reader: bit 0 set the measurement's,
// clear the patient's][the document's bytes]. A document is read or refused with TTeleJobError; nothing
// is fetched, and no entity is expanded: no text read is longer than the document itself.
#include <cstdint>
#include <span>

#include "acquisition/tele/tele_qor_work.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace veltrum;
  using namespace veltrum::acquisition;
  fuzz::Input in(data, size);
  const bool measurement = (in.Byte() & 1) != 0;
  const std::span<const std::uint8_t> xml = in.Rest();
  try {
    if (measurement) {
      const TMeasurementInfo m = ParseMeasurementInfo(xml, "DATA.xml", 40000.5, 41000.25);
      fuzz::Check(m.ObjectID.size() <= xml.size(), "no text longer than the document");
    } else {
      const TPatientInfo p = ParsePatientInfo(xml, "DATA.xml");
      for (const std::string* t : {&p.Name, &p.Address, &p.DateOfCreated})
        fuzz::Check(t->size() <= xml.size(), "no text longer than the document");
      fuzz::Check(p.Constitution >= 0 && p.Constitution <= 2, "constitution 0..2");
    }
  } catch (const TTeleJobError& e) {
    fuzz::Check(e.what()[0] != '\0', "a refusal says why");
  }
  return 0;
}
