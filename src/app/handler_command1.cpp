// RIP IT: the conversion run (see app/run_conversion.h). A stop asked for an earlier run does
// not reach this one.
#include "app/handlers.h"
#include "app/run_conversion.h"
#include "platform/stop_request.h"

namespace tw {

void Command1_Click(MainForm &form)
{
    ClearStop();
    RunConversion(form);
}

} // namespace tw
