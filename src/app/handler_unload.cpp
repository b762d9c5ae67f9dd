// End of the main window. Placeholder: closes the About and Scan windows.
#include "app/handlers.h"

namespace tw {

void MainForm_Unload(MainForm &form)
{
    form.About.visible = false;
    form.Scan.visible = false;
}

} // namespace tw
