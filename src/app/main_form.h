// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's state: one plain object whose members carry the control names of the
// window. All logic reads and writes this object, never a widget; the Qt window (src/ui)
// mirrors it: it pushes the state into the widgets whenever `refresh` is called and pulls the
// user's edits back in before it runs a handler.
//
// Places and sizes are in twips (15 twips = 1 pixel), relative to the enclosing frame where a
// control sits in a frame (`parent`).
#pragma once
#include <concepts>
#include <functional>
#include <string>
#include <vector>

#include "platform/desktop.h"
#include "platform/platform.h"
#include "scan/disc_scan.h"
#include "scan/entries.h"

namespace tw {

// The caption of the main window and of the Scan window.
inline constexpr const char *kCaption = "Tarnwick v1.15a";

enum class ControlKind { Frame, Label, TextBox, ComboBox, CheckBox, Button, ProgressBar };

struct Control {
    std::string name;
    ControlKind kind = ControlKind::Label;
    std::string parent;             // the frame it stands in, or "" for the window itself
    std::string text;               // text of a text box or combo box; caption otherwise
    std::vector<std::string> items; // list of a combo box, in order
    int listIndex = -1;             // the picked item, or -1 (readers use `text`)
    bool enabled = true;
    bool visible = true;
    bool checked = false; // check boxes
    int value = 0;        // progress bars: 0 to 100
    bool locked = false;  // text boxes the user cannot type in
    std::string tooltip;
    int left = 0, top = 0, width = 0, height = 0; // twips

    // Looks: not behaviour, read only by the UI.
    bool grey = false; // background RGB (224, 224, 224)
    bool bold = false;
    bool centred = false;
    double fontSize = 0; // points; 0 = the toolkit's default
};

struct Timer {
    std::string name;
    int interval = 0; // milliseconds
    bool enabled = false;
};

// The file-open dialog's settings (the dialog itself is Platform::openFileDialog).
struct FileDialog {
    std::string name;
    std::string title;
    std::string filter; // "Description (*.EXT)|*.ext"
};

// A secondary window: the UI shows it while `visible` is true and closes it otherwise.
struct WindowState {
    bool visible = false;
};

class MainForm {
public:
    MainForm(Platform &platform, Desktop &desktop);
    // For an object that is both (the tests' FakePlatform).
    template <class Both>
    requires std::derived_from<Both, Platform> && std::derived_from<Both, Desktop>
    explicit MainForm(Both &both) : MainForm(static_cast<Platform &>(both), static_cast<Desktop &>(both)) {}
    MainForm(const MainForm &) = delete;
    MainForm &operator=(const MainForm &) = delete;

    Platform &platform; // the operating system
    Desktop &desktop;   // message boxes, dialogs, pages: only the handlers use it

    // Called by the logic whenever the screen must show the state now (before a long wait,
    // after a step). The UI sets it to "push the state to the widgets and process events";
    // tests leave it empty or count the calls.
    std::function<void()> refresh;
    void Refresh() const
    {
        if (refresh)
            refresh();
    }

    // --- the window ----------------------------------------------------------------------
    std::string caption = kCaption;
    int width = 9105, height = 5865; // twips
    bool visible = true;             // false once the window has been asked to close
    std::string startInput;          // what the program was started on (app/start_input.h), or ""

    // Input frame
    Control Input_Frame;
    Control Label1, Text3, Command7;
    Control tprogram_chain, Chain;
    Control tvideo_format, Combo1;
    Control taspect_ratio, Combo2;
    Control taudio_track, Combo4;

    // Encoding frame
    Control encoding_frame;
    Control tencoding_quality, Combo3;
    Control tencodeing_type, encodeing_type;
    Control txvcd_cd_type, xvcd_cd_type;
    Control txvcd_cd_ammount, xvcd_cd_ammount;
    Control txvcd_video_bitrate, xvcd_video_bitrate;
    Control txvcd_audio_bitrate, xvcd_audio_bitrate;

    // Output frame
    Control output_frame;
    Control toutput_folder, Text2, Command5;
    Control tfile_name, Text1;
    Control tfile_split, filesplit;
    Control Label2, Combo5;

    // On the window
    Control deletetempfiles, shutdownwhendone;
    Control Label9;
    Control step1, step1done, Step2, step2done, step3, step3done;
    Control step4, step4done, step5, step5done, step6, step6done;
    Control Command1, Command6, Command2, Command3, Command4;

    // The whole run's progress bar under the step labels, shown only while a run is under
    // way; its text is the run's percent and time left. (Not one of the original window's
    // controls, so it is not in controls().)
    Control ProgressBar1;

    Timer Timer1;
    FileDialog CommonDialog1;

    // The last MPEG file of the running encode (the encoder watch tests it).
    std::string lastfilepath;

    // What the last disc scan found (the Chain and audio lists show it); empty while the input
    // is an info file or no disc was found.
    DiscScan discScan;

    // The About window and the Scan wait window.
    WindowState About;
    WindowState Scan;

    // Every control, frames first, in the order above.
    std::vector<Control *> controls();
    std::vector<const Control *> controls() const;
    // The control of that name, or nullptr.
    Control *find(const std::string &name);

private:
    // The constructor's parts: each sets up its controls with their texts, lists and places.
    void makeInputFrame();
    void makeEncodingFrame();
    void makeOutputFrame();
    void makeProgress();
    void makeButtons();
};

} // namespace tw
