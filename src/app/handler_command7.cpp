// Open an info file (see app/info_file.h).
#include "app/handlers.h"
#include "app/info_file.h"

namespace tw {

void Command7_Click(MainForm &form)
{
    const std::string path = form.desktop.openFileDialog(form.CommonDialog1.title, form.CommonDialog1.filter);
    if (path.empty())
        return;
    LoadInfoFile(form, path);
}

} // namespace tw
