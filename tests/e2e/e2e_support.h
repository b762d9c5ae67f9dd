// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers of the end-to-end runs: a private copy of the application folder (each run writes the
// encoder's batch list below it, and a failure test swaps one tool for a stand-in), the CLI
// run as a process, and a few readers of the results.
#pragma once
#include <QProcess>
#include <QProcessEnvironment>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include "support/test_env.h"

namespace e2e {

namespace fs = std::filesystem;

// A copy of build/app in a fresh folder (links, such as vcdimager/vcdxbuild, stay links).
inline fs::path copyApp(const std::string &name)
{
    fs::path dir = testenv::freshDir("e2e-app-" + name) / "app";
    fs::copy(testenv::appDir(), dir, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    return dir;
}

inline void writeFile(const fs::path &p, const std::string &text)
{
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f << text;
}

inline std::string readFile(const fs::path &p)
{
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// Replaces the tool at app/<relPath> with a shell script (the old program stays beside it as
// <name>.real, for stand-ins that hand some calls on).
inline void standIn(const fs::path &app, const std::string &relPath, const std::string &script)
{
    const fs::path p = app / relPath;
    fs::path real = p;
    real += ".real";
    fs::remove(real);
    fs::rename(p, real);
    writeFile(p, "#!/bin/sh\n" + script);
    ::chmod(p.c_str(), 0755);
}

// The stand-in of a tool that gives up at once, saying why on standard error, leaving nothing.
inline const char *kGivesUp = "echo 'stand-in: cannot go on, giving up' >&2\nexit 3\n";

struct Result {
    int status = -1;
    std::string out, err;
};

// tarnwick-cli of the given application folder, started from `cwd`, with no drive variable;
// `setEnv` and `unsetEnv` change its environment further.
inline Result cli(const fs::path &app, const QStringList &args, const fs::path &cwd = {},
                  const std::vector<std::pair<QString, QString>> &setEnv = {}, const QStringList &unsetEnv = {})
{
    QProcess p;
    auto env = QProcessEnvironment::systemEnvironment();
    env.remove("TARNWICK_DRIVES");
    env.insert("LC_ALL", "C");
    for (const auto &[k, v] : setEnv)
        env.insert(k, v);
    for (const auto &k : unsetEnv)
        env.remove(k);
    p.setProcessEnvironment(env);
    if (!cwd.empty())
        p.setWorkingDirectory(QString::fromStdString(cwd.string()));
    p.start(QString::fromStdString((app / "tarnwick-cli").string()), args);
    p.waitForFinished(600000);
    return {p.exitCode(), p.readAllStandardOutput().toStdString(), p.readAllStandardError().toStdString()};
}

// Runs a checker program; its standard output (and error when asked).
inline std::string run(const QString &program, const QStringList &args, bool withErrors = false)
{
    QProcess p;
    p.setProcessChannelMode(withErrors ? QProcess::MergedChannels : QProcess::SeparateChannels);
    p.start(program, args);
    p.waitForFinished(120000);
    return p.readAllStandardOutput().toStdString();
}

// "codec_name,width,height,r_frame_rate" of the first video stream.
inline std::string videoOf(const fs::path &file)
{
    const std::string s = run("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                          "stream=codec_name,width,height,r_frame_rate", "-of", "csv=p=0",
                                          QString::fromStdString(file.string())});
    std::string line = s.substr(0, s.find('\n'));
    while (!line.empty() && line.back() == ',')
        line.pop_back();
    return line;
}

// The number of entry points vcd-info lists for the image.
inline int entryCount(const fs::path &cue)
{
    const std::string s = run("vcd-info", {"-B", "--cue-file=" + QString::fromStdString(cue.string())});
    const size_t at = s.find(" entries: ");
    return at == std::string::npos ? -1 : std::stoi(s.substr(at + 10));
}

// The names in a folder, sorted.
inline std::vector<std::string> names(const fs::path &dir)
{
    std::vector<std::string> n;
    for (const auto &e : fs::directory_iterator(dir))
        n.push_back(e.path().filename().string());
    std::sort(n.begin(), n.end());
    return n;
}

// The run's work folder a run kept in `out` (--keep-temp), or `out` itself when there is none.
inline fs::path keptWorkFolder(const fs::path &out)
{
    for (const auto &e : fs::directory_iterator(out))
        if (e.path().filename().string().rfind(".tarnwick-work-", 0) == 0)
            return e.path();
    return out;
}

// Where a file of a run lies: in `out` when it is there, else in the work folder it kept.
inline fs::path placeOf(const fs::path &out, const std::string &name)
{
    return fs::exists(fs::symlink_status(out / name)) ? out / name : keptWorkFolder(out) / name;
}

inline QString q(const fs::path &p)
{
    return QString::fromStdString(p.string());
}

// The start of a conversion from one of the generated discs.
inline QStringList from(const std::string &discName)
{
    return {"convert", "--drive", q(testenv::disc(discName))};
}

inline bool has(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

} // namespace e2e
