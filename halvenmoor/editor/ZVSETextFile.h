#pragma once
// The scenario's texts as a plain text file of the scenarios folder
// ("data\Scenarios\" + name + ".lcl"), written and read from the
// instructions page so that they can be edited or translated outside the
// editor. The file starts with the line "{Version_0}" and an empty line; the
// scenario manager writes and reads the rest.
//
// The Export and Import buttons raise the two events below. An event checks
// the typed name, asks before it replaces a file or imports one, and queues
// the action, which does the file work on the user-interface thread.
//
// Files come from outside. A name with a folder in it is refused; a file
// that is too big, has a line that is too long, is no UTF-8 text or has no
// header of this version is refused with a message naming the file (and
// the line) before anything of the scenario changes. An export is written
// beside the file under a temporary name and renamed over it, so a failed
// export leaves the old file (or none) and no half-written one.

#include <cstdint>
#include <string>

#include "corvane/file/FSFileSpec.h"
#include "corvane/ui/UIEvent.h"
#include "corvane/util/UWideString.h"
#include "halvenmoor/uishell/ZVAction.h"

inline constexpr const char* kzvSETextFileFolder = "data\\Scenarios\\";
inline constexpr const char* kzvSETextFileExtension = ".lcl";
// The text format's current version: files of a later one are refused.
inline constexpr uint32_t kzvSETextFileVersion = 0;
// The longest line a text file may have (bytes, without its line feed).
inline constexpr size_t kzvSETextLineLimit = size_t(32) << 10;
// Control id of the page's text file name box.
inline constexpr unsigned long kzvSETextFileNameBox = 1115;

// The file of a typed name (the box's first line): 0 with its specification
// and its name (with the extension), else the id of the refusal's text (an
// empty name, or one that is no plain file name).
long ZVSETextFileOf(const UWideString& typed, FSFileSpec& file, UWideString& fileName);

// The bytes of a text file checked and split: 0 with the body after the
// header and the header's version, else the id of the refusal's text with
// the number of the line it concerns (0 when none). Only the first 511
// characters of the first line count for the header. A UTF-8 byte-order
// mark is skipped and a carriage return before a line feed dropped, as a
// text read on the system the files were first written on sees them.
long ZVSEParseTextFile(const std::string& bytes, std::string& body, uint32_t& version, uint32_t& line);
// The same checks of length and encoding on bytes about to be written: 0, or
// the id of the refusal's text with the line.
long ZVSECheckTextBytes(const std::string& bytes, uint32_t& line);
// The whole file as it is written: the header, then the scenario's texts.
// False when the scenario manager's export failed.
bool ZVSEExportTextBytes(std::string& bytes);

// The Export button: checks the name and asks before replacing a file.
class ZVSEIEExport : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};

// The Import button: checks the name and that the file is there, and asks.
class ZVSEIEImport : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};

// Writes the current page's edits into the scenario and the scenario's texts
// into the file; on success the file becomes the scenario's text file.
class ZVSEIAExport : public ZVAction {
public:
    explicit ZVSEIAExport(const FSFileSpec& file) : ZVAction(false), mFile(file) {}
    long Execute() override;

private:
    FSFileSpec mFile;
};

// Reads the file and imports it into the scenario, checking it first
// (problems are listed and the user is asked whether to import without the
// check) or not; the current page is shown again from the scenario after.
class ZVSEIAImport : public ZVAction {
public:
    ZVSEIAImport(const FSFileSpec& file, bool checkFirst) : ZVAction(false), mFile(file), mCheckFirst(checkFirst) {}
    long Execute() override;

private:
    FSFileSpec mFile;
    bool mCheckFirst;
};

// The name the scenario's text file name box shows: the stored name without
// its extension while that file is in the scenarios folder, else nothing.
UWideString ZVSEShownTextFileName();
