// RIP IT: the conversion run (see run/run_driver.h).
#include "app/handlers.h"
#include "app/run_conversion.h"

namespace tw {

void Command1_Click(MainForm &form) { RunConversion(form); }

} // namespace tw
