#include "app/stop_question.h"

#include "platform/stop_request.h"

namespace tw {

bool AskToStopRun(MainForm &form)
{
    if (!RunActive())
        return false;
    // A second request while the first is being carried out needs no question.
    if (!StopRequested() && form.desktop.askYesNo(kStopQuestion))
        RequestStop();
    return true;
}

} // namespace tw
