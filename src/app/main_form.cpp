// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's controls with their initial texts, lists, places and tooltips.
#include "app/main_form.h"

#include <cstdlib>

#include "run/run_messages.h"

namespace tw {

namespace {

// Builds one control from its name, kind, parent frame ("" for the window itself), left, top,
// width, height, caption, list items and tooltip; every other field keeps its default.
Control make(const char *name, ControlKind kind, const char *parent, int l, int t, int w, int h, std::string text,
             std::vector<std::string> items = {}, std::string tooltip = {})
{
    Control c;
    c.name = name;
    c.kind = kind;
    c.parent = parent;
    c.left = l;
    c.top = t;
    c.width = w;
    c.height = h;
    c.text = std::move(text);
    c.items = std::move(items);
    c.tooltip = std::move(tooltip);
    return c;
}

// The output folder at first: the user's home folder (with its trailing separator).
std::string homeFolder()
{
    // An unset or empty HOME gives "/", so the string is never empty and back() is valid; a '/' is
    // added when missing so file names can be appended directly.
    const char *h = std::getenv("HOME");
    std::string s = (h && *h) ? h : "/";
    if (s.back() != '/')
        s += '/';
    return s;
}

} // namespace

// The form holds references to the platform and desktop, which must outlive it; the controls are
// then built frame by frame with their starting texts.
MainForm::MainForm(Platform &p, Desktop &d) : platform(p), desktop(d)
{
    makeInputFrame();
    makeEncodingFrame();
    makeOutputFrame();
    makeProgress();
    makeButtons();
}

// The Input frame: the input, the chain, the video format, the aspect ratio and the audio track.
void MainForm::makeInputFrame()
{
    using K = ControlKind;

    // --- Input ------------------------------------------------------------------------------
    Input_Frame = make("Input_Frame", K::Frame, "", 120, 1080, 4935, 2055, "Input");
    // The numbers line up when a child's place is read relative to its frame: Chain's left 1680
    // plus the frame's 120 gives 1800, where Text3 sits on the window.
    Input_Frame.bold = true;
    Label1 = make("Label1", K::Label, "Input_Frame", 120, 240, 975, 255, "Input From", {},
                  "You can select pre riped vob's for encoding but select an ifo file.");
    // Text3 is locked; it is set by code, such as LoadInfoFile putting the info file's path there.
    Text3 = make("Text3", K::TextBox, "", 1800, 1320, 2775, 285, "DVD-ROM DRIVE");
    Text3.locked = true;
    // Command7's top 1320 is the frame's top 1080 plus Label1's 240, so the button sits on
    // Label1's row.
    Command7 = make("Command7", K::Button, "", 4560, 1320, 255, 255, "..");
    tprogram_chain = make("tprogram_chain", K::Label, "Input_Frame", 120, 600, 1095, 255, "Program Chain", {},
                          "Tarnwick automatically selects the longest program chain, but you can select another "
                          "chain if you wish to rip other parts of the DVD (eg Trailer)");
    // Chain starts with an empty list, the no-disc text and the grey flag; a scan or an info file
    // fills it in.
    Chain = make("Chain", K::ComboBox, "Input_Frame", 1680, 600, 3015, 315, kNoDvdVob);
    Chain.grey = true;
    tvideo_format = make("tvideo_format", K::Label, "Input_Frame", 120, 960, 1095, 255, "Video Format", {},
                         "Tarnwick automatically sets the video format to the video format of the DVD. You can "
                         "change it if you whish, but i do not recommend it.");
    // Combo1 and Combo2 have fixed lists but show the no-disc text until set; the shown text need
    // not be one of the items.
    Combo1 = make("Combo1", K::ComboBox, "Input_Frame", 1680, 960, 3015, 315, kNoDvdVob, {"PAL", "NTSC"});
    Combo1.grey = true;
    taspect_ratio = make("taspect_ratio", K::Label, "Input_Frame", 120, 1320, 975, 255, "Aspect Ratio", {},
                         "Tarnwick automatically sets the aspect ratio to the aspect ratio of the selected "
                         "'program chain'. You can change it if you wish, but i do not recommend it.");
    Combo2 = make("Combo2", K::ComboBox, "Input_Frame", 1680, 1320, 3015, 315, kNoDvdVob,
                  {"1:1 (VGA)", "16:9 625 line (PAL)", "16:9 525 line (NTSC)", "4:3 625 line (PAL)",
                   "4:3 525 line (NTSC)", "4:3 Display", "16:9 Display", "2.11:1 Display"});
    Combo2.grey = true;
    taudio_track = make("taudio_track", K::Label, "Input_Frame", 120, 1680, 975, 255, "Audio Track", {},
                        "Tarnwick automatically sets the audio track to the first main track of the 'program "
                        "chain'. You can change it to another audio track if you wish.");
    // Combo4's list, like Chain's, is filled per disc, and LoadInfoFile empties it again.
    Combo4 = make("Combo4", K::ComboBox, "Input_Frame", 1680, 1680, 3015, 315, kNoDvdVob);
    Combo4.grey = true;
}

// The Encoding frame: quality, type, CD type and amount, and the two bitrate displays.
void MainForm::makeEncodingFrame()
{
    using K = ControlKind;

    // --- Encoding ---------------------------------------------------------------------------
    encoding_frame = make("encoding_frame", K::Frame, "", 120, 3240, 4935, 2055, "Encoding");
    encoding_frame.bold = true;
    tencoding_quality =
        make("tencoding_quality", K::Label, "encoding_frame", 120, 240, 1335, 255, "Encoding Quality", {},
             "The higher you set it the better the final VCD will look, but at the same time the "
             "longer it will take to encode.");
    // Combo3 starts on "Normal", the third of its six items.
    Combo3 = make("Combo3", K::ComboBox, "encoding_frame", 1680, 240, 3135, 315, "Normal",
                  {"Lowest Quality (Very Fast)", "Low Quality (fast)", "Normal", "High Quality (Slow)",
                   "Highest Quality (Very Slow)", "Motion estimate search (fast)"});
    tencodeing_type = make("tencodeing_type", K::Label, "encoding_frame", 120, 600, 1335, 255, "Encoding Type", {},
                           "This selects whether you would like to make a VCD or an XVCD.");
    // Encoding type starts on "VCD"; picking another runs the encoding-type rule through
    // encodeing_type_Click.
    encodeing_type = make("encodeing_type", K::ComboBox, "encoding_frame", 1680, 600, 3135, 315, "VCD",
                          {"VCD", "XVCD", "SVCD", "XSVCD"});
    txvcd_cd_type = make("txvcd_cd_type", K::Label, "encoding_frame", 120, 960, 1455, 255, "X(S)VCD CD Type", {},
                         "When encoding to XVCD, select the size of the CD-R you will be burning to. The larger "
                         "the size, the higher the video bitrate will be.");
    // CD type and CD amount start on the smallest CD and one disc; either pick works the bitrate
    // labels out again.
    xvcd_cd_type = make("xvcd_cd_type", K::ComboBox, "encoding_frame", 1680, 960, 3135, 315, "74min 650MB CD-R",
                        {"74min 650MB CD-R", "80min 700MB CD-R", "99min 870MB CD-R"});
    txvcd_cd_ammount =
        make("txvcd_cd_ammount", K::Label, "encoding_frame", 120, 1320, 1695, 255, "X(S)VCD CD Amount", {},
             "When encoding to XVCD, select how many CD-R you will be burning to. The more CD-R "
             "you use the higher the video bitrate will be.");
    // The amounts are texts; LabelBitrates reads the chosen one with ParseNumber.
    xvcd_cd_ammount =
        make("xvcd_cd_ammount", K::ComboBox, "encoding_frame", 1680, 1320, 3135, 315, "1", {"1", "2", "3", "4", "5"});
    txvcd_video_bitrate =
        make("txvcd_video_bitrate", K::Label, "encoding_frame", 120, 1680, 1575, 255, "Video Bitrate:", {},
             "Displays the video bitrate that will be used when encoding to XVCD with the "
             "current settings. 1150 is normal and 2500 is max, I would not encode any lower "
             "than 650.");
    // The bitrate value labels start empty and stay so until UpdateBitrates first finds rates.
    xvcd_video_bitrate = make("xvcd_video_bitrate", K::Label, "encoding_frame", 1080, 1680, 855, 255, "");
    txvcd_audio_bitrate =
        make("txvcd_audio_bitrate", K::Label, "encoding_frame", 3000, 1680, 1575, 255, "Audio Bitrate:", {},
             "Displays the audio bitrate that will be used when encoding to XVCD with the "
             "current settings. 224 is normal/max and 128 is lowest.");
    // The audio value sits right of its caption, as the video value at 1080 sits right of its
    // caption at 120.
    xvcd_audio_bitrate = make("xvcd_audio_bitrate", K::Label, "encoding_frame", 3960, 1680, 855, 255, "");
}

// The Output frame: folder, file name, file split and output type.
void MainForm::makeOutputFrame()
{
    using K = ControlKind;

    // --- Output -----------------------------------------------------------------------------
    output_frame = make("output_frame", K::Frame, "", 5160, 1080, 3855, 1815, "Output");
    output_frame.bold = true;
    toutput_folder = make("toutput_folder", K::Label, "output_frame", 120, 360, 1095, 255, "Output Folder", {},
                          "Select the folder where you would like the temp files and the final mpeg/bin-cue "
                          "files to be saved.");
    // The output folder starts as the home folder with its trailing '/', locked so it changes
    // through Command5 or a loaded info file's folder.
    Text2 = make("Text2", K::TextBox, "output_frame", 1200, 360, 2295, 285, homeFolder());
    Text2.locked = true;
    Command5 = make("Command5", K::Button, "output_frame", 3480, 360, 255, 255, "..");
    tfile_name = make("tfile_name", K::Label, "output_frame", 120, 720, 855, 255, "File Name", {},
                      "Enter the name you would like your final mpeg/bin-cue files to be called. Tarnwick "
                      "automatically set it to the name of the DVD disc.");
    // Text1 starts as "Movie"; its edits are checked when focus leaves it (Text1_Validate).
    Text1 = make("Text1", K::TextBox, "output_frame", 1200, 720, 2535, 285, "Movie");
    tfile_split = make("tfile_split", K::Label, "output_frame", 120, 1080, 735, 255, "File Split", {},
                       "Select the size of the CD-R(W) you will be using, and Tarnwick will split the output for "
                       "you to fit on this size media.");
    // The file-split list repeats the CD sizes after a no-split first item, which is the starting
    // choice.
    filesplit = make("filesplit", K::ComboBox, "output_frame", 1200, 1080, 2535, 315, "No Split (1 File Output)",
                     {"No Split (1 File Output)", "74min 650MB CD-R", "80min 700MB CD-R", "99min 870MB CD-R"});
    Label2 = make("Label2", K::Label, "output_frame", 120, 1440, 975, 255, "Output Type", {},
                  "Select the final type of output you would like, MPEG File, Bin/Cue Image oe just rip the "
                  "Vob's for conversion later.");
    // Output type starts on making MPEG files; a pick runs the output-type rule, and a type other
    // than rip-only also makes ChosenJobTexts work the bitrates out again.
    Combo5 = make("Combo5", K::ComboBox, "output_frame", 1200, 1440, 2535, 315, "Make MPEG Files",
                  {"Make MPEG Files", "Make Bin/Cue Image", "Only Rip Vob's"});
}

// The two check boxes, the progress caption and bar, and the six steps with their DONE marks.
void MainForm::makeProgress()
{
    using K = ControlKind;

    // --- On the window ----------------------------------------------------------------------
    deletetempfiles = make("deletetempfiles", K::CheckBox, "", 5160, 3000, 1575, 255, "Delete Temp Files");
    // Temp files are deleted by default; the shut-down box starts unchecked.
    deletetempfiles.checked = true;
    shutdownwhendone = make("shutdownwhendone", K::CheckBox, "", 6840, 3000, 2295, 255, "Shutdown PC When Done");
    Label9 = make("Label9", K::Label, "", 5280, 3480, 3735, 255, "Progress");
    Label9.centred = true;
    Label9.bold = true;
    Label9.fontSize = 9.75;

    ProgressBar1 = make("ProgressBar1", K::ProgressBar, "", 5280, 5190, 3735, 195, "");
    // The progress bar starts hidden.
    ProgressBar1.visible = false;

    // One row per run step: its caption label and DONE mark are made alike, differing only in
    // names, caption and top.
    struct StepDef {
        Control *label;
        Control *done;
        const char *name;
        const char *doneName;
        const char *caption;
        int top;
    };
    // Rows are 240 apart from 3720 to 4920, just above the progress bar at 5190; find matches
    // names exactly, so the second row is looked up as "Step2".
    const StepDef steps[] = {
        {&step1, &step1done, "step1", "step1done", RunStepCaption(RunStepKind::Rip), 3720},
        {&Step2, &step2done, "Step2", "step2done", RunStepCaption(RunStepKind::FrameServer), 3960},
        {&step3, &step3done, "step3", "step3done", RunStepCaption(RunStepKind::Audio), 4200},
        {&step4, &step4done, "step4", "step4done", RunStepCaption(RunStepKind::BatchList), 4440},
        {&step5, &step5done, "step5", "step5done", RunStepCaption(RunStepKind::Encode), 4680},
        {&step6, &step6done, "step6", "step6done", RunStepCaption(RunStepKind::Image), 4920},
    };
    for (const auto &s : steps) {
        *s.label = make(s.name, K::Label, "", 5280, s.top, 3015, 255, s.caption);
        // Each step and its DONE mark start hidden; the DONE marks sit at 8400, right of the
        // 3015-wide captions that start at 5280 and end at 8295.
        s.label->visible = false;
        *s.done = make(s.doneName, K::Label, "", 8400, s.top, 1215, 255, "DONE");
        s.done->visible = false;
        s.done->bold = true;
        s.done->fontSize = 8.25;
    }
}

// The buttons along the bottom, the encoder watch's timer and the info file dialog.
void MainForm::makeButtons()
{
    using K = ControlKind;

    // The five buttons share top 5400 and height 375, below both left frames, the lower of which
    // ends at 5295 (3240 + 2055).
    Command1 = make("Command1", K::Button, "", 120, 5400, 3615, 375, "RIP IT", {},
                    "Will start the conversion process from DVD to VCD.");
    Command6 = make("Command6", K::Button, "", 3840, 5400, 1215, 375, "Scan DVD", {},
                    "Will scan the currently inserted DVD disc and populate the \"Program Chain\", \"Video "
                    "Format\", \"Aspect Ratio\" and \"Audio Track\" menus, ready to rip.");
    Command2 =
        make("Command2", K::Button, "", 5640, 5400, 975, 375, "Help", {}, "Displays the help files for Tarnwick.");
    Command3 = make("Command3", K::Button, "", 6840, 5400, 975, 375, "About", {}, "Shows info about Tarnwick.");
    Command4 = make("Command4", K::Button, "", 8040, 5400, 975, 375, "Quit", {}, "Closes the Tarnwick application");

    Timer1.name = "Timer1";
    // Timer1 ticks every 10000 ms, ten seconds, while enabled; it starts off and is turned on by
    // ArmEncoderWatch.
    Timer1.interval = 10000;
    Timer1.enabled = false;

    CommonDialog1.name = "CommonDialog1";
    CommonDialog1.title = "Open TWK File For Input";
    // This filter is the info-file entry that Command7 places between its combined first entry and
    // the disc entries.
    CommonDialog1.filter = "Tarnwick Info File (*.TWK)|*.twk";
}

std::vector<Control *> MainForm::controls()
{
    // Every listed control, frames first; Timer1 and CommonDialog1 are not in this list, so find
    // cannot reach them.
    return {&Input_Frame,
            &encoding_frame,
            &output_frame,
            &Label1,
            &Text3,
            &Command7,
            &tprogram_chain,
            &Chain,
            &tvideo_format,
            &Combo1,
            &taspect_ratio,
            &Combo2,
            &taudio_track,
            &Combo4,
            &tencoding_quality,
            &Combo3,
            &tencodeing_type,
            &encodeing_type,
            &txvcd_cd_type,
            &xvcd_cd_type,
            &txvcd_cd_ammount,
            &xvcd_cd_ammount,
            &txvcd_video_bitrate,
            &xvcd_video_bitrate,
            &txvcd_audio_bitrate,
            &xvcd_audio_bitrate,
            &toutput_folder,
            &Text2,
            &Command5,
            &tfile_name,
            &Text1,
            &tfile_split,
            &filesplit,
            &Label2,
            &Combo5,
            &deletetempfiles,
            &shutdownwhendone,
            &Label9,
            &step1,
            &step1done,
            &Step2,
            &step2done,
            &step3,
            &step3done,
            &step4,
            &step4done,
            &step5,
            &step5done,
            &step6,
            &step6done,
            &Command1,
            &Command6,
            &Command2,
            &Command3,
            &Command4};
}

std::vector<const Control *> MainForm::controls() const
{
    // The const form reuses the same list; the non-const controls() only takes addresses and
    // changes no member.
    auto all = const_cast<MainForm *>(this)->controls();
    return {all.begin(), all.end()};
}

Control *MainForm::find(const std::string &name)
{
    // A linear search in list order that returns the first control with exactly that name, case
    // included, or nullptr when none has it.
    for (auto *c : controls())
        if (c->name == name)
            return c;
    return nullptr;
}

} // namespace tw
