#include "halvenmoor/editor/ZVSETextFile.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>

#include <unistd.h>

#include "corvane/ui/UIEditBox.h"
#include "corvane/ui/UIForm.h"
#include "halvenmoor/editor/ZVSEServices.h"
#include "halvenmoor/editor/ZVUIFScenarioEditor.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/screens/ZVScreenEvents.h"
#include "halvenmoor/tables/ZVSavedGameChecks.h"
#include "halvenmoor/uishell/ZVUIGameInput.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "halvenmoor/world/ZVWorld.h"
#include "platform/paths/PFPath.h"
#include "platform/strings/StringTable.h"

namespace {

// Texts of the messages; each names the file where it has a "%s" and the
// line where it has a "%d".
constexpr long kReplaceQuestion = 10018;
constexpr long kFileFailed = 10024;
constexpr long kExported = 10025;
constexpr long kNowTheTextFile = 10026;
constexpr long kImported = 10031;
constexpr long kImportQuestion = 10032;
constexpr long kProblemsQuestion = 10033;
constexpr long kBadHeader = 10057;
// "Type a name for the text file."
constexpr long kNoName = 61040;
// "The text file %s could not be found."
constexpr long kNotFound = 61041;
// "The text file %s was not read: its line %d is too long."
constexpr long kLineTooLong = 61042;
// "The text file %s was not read: its line %d is not UTF-8 text."
constexpr long kNotText = 61043;
// The name may name a file of the scenarios folder only.
constexpr long kBadName = 61044;
// "The text file %s was not read: it is too big."
constexpr long kTooBig = 61045;
// The export's refusals of texts that could not be read back.
constexpr long kExportLineTooLong = 61046;
constexpr long kExportNotText = 61047;
// "... and %d more." after the listed problems.
constexpr long kMoreProblems = 61048;

// The problems a question lists at most (the rest are counted).
constexpr size_t kListedProblems = 20;
// The header's marker and the part of the first line it is looked for in.
constexpr std::string_view kVersionMarker = "{Version_";
constexpr size_t kHeaderLineLength = 511;

UWideString Message(long id, const UWideString& name = UWideString(), uint32_t line = 0)
{
    std::string text(static_cast<const char*>(ZVScreenText(id)));
    const std::string named(static_cast<const char*>(name));
    if (const size_t at = text.find("%s"); at != std::string::npos)
        text.replace(at, 2, named);
    else if (!named.empty())
        text += " " + named;
    if (const size_t at = text.find("%d"); at != std::string::npos) text.replace(at, 2, std::to_string(line));
    return UWideString(text.c_str());
}

void Show(const UWideString& text)
{
    if (gUIManager != nullptr) gUIManager->OpenErrorForm(text, 2, nullptr, nullptr, true, nullptr);
}

// What a question waits with until it is answered: one of each kind, on
// the user-interface thread; a newer question replaces an older one.
std::unique_ptr<FSFileSpec>& PendingExport()
{
    static std::unique_ptr<FSFileSpec> pending;
    return pending;
}
struct ImportRequest {
    FSFileSpec mFile;
    bool mCheckFirst = true;
};
std::unique_ptr<ImportRequest>& PendingImport()
{
    static std::unique_ptr<ImportRequest> pending;
    return pending;
}

void Queue(ZVAction* action)
{
    ZVActionQueue::Add(action);
    action->Dereference();
}

void ExportConfirmed(void*)
{
    if (std::unique_ptr<FSFileSpec> file = std::move(PendingExport())) Queue(new ZVSEIAExport(*file));
}

void ImportConfirmed(void*)
{
    if (std::unique_ptr<ImportRequest> request = std::move(PendingImport()))
        Queue(new ZVSEIAImport(request->mFile, request->mCheckFirst));
}

void ExportDeclined(void*) { PendingExport().reset(); }
void ImportDeclined(void*) { PendingImport().reset(); }

void Ask(const UWideString& text, void (*yes)(void*), void (*no)(void*))
{
    if (gUIManager != nullptr)
        gUIManager->OpenErrorFormEx(text, 2, nullptr, yes, no, nullptr, nullptr);
    else
        no(nullptr);
}

bool Exists(const FSFileSpec& spec)
{
    FSFileSpec file(spec);
    if (file.Open(1) != 0) return false;
    file.Close();
    return true;
}

// The typed name: the first line of the page's name box.
UWideString TypedName(UIForm* form)
{
    auto* box = form != nullptr ? dynamic_cast<UIEditBox*>(form->GetControlById(kzvSETextFileNameBox)) : nullptr;
    const char* line = box != nullptr && box->GetLineCount() > 0 ? box->GetText(0) : nullptr;
    return UWideString(line != nullptr ? line : "");
}

// The whole file, read up to one byte past the limit (so that a bigger one
// is seen as such); false when it cannot be opened or read.
bool ReadWhole(const FSFileSpec& spec, std::string& bytes)
{
    FSFileSpec file(spec);
    if (file.Open(1) != 0) return false;
    bytes.clear();
    char buffer[8192];
    while (bytes.size() <= kzvSMTextFileLimit) {
        unsigned long got = 0;
        file.Read(buffer, sizeof buffer, got);
        if (got == 0) break;
        bytes.append(buffer, got);
    }
    file.Close();
    return true;
}

// The file replaced whole or not at all: through the program's own way when
// it installed one, else written beside it and renamed over it here.
bool ReplaceWhole(const FSFileSpec& spec, const std::string& bytes)
{
    const ZVScenarioEditorServices& services = ZVGetScenarioEditorServices();
    if (services.replaceFile) return services.replaceFile(UWideString(kzvSETextFileFolder) + spec.GetFile(), bytes);
    std::string native;
    const UWideString path = spec.GetVolume() + spec.GetDirectory() + spec.GetFile();
    if (!PFPath::ToNative(static_cast<const char*>(path), native)) return false;
    const std::string temporary = native + ".tmp" + std::to_string(::getpid());
    FILE* out = std::fopen(temporary.c_str(), "wb");
    if (out == nullptr) return false;
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    ok = std::fflush(out) == 0 && ok;
    ok = ::fsync(::fileno(out)) == 0 && ok;
    ok = std::fclose(out) == 0 && ok;
    ok = ok && std::rename(temporary.c_str(), native.c_str()) == 0;
    if (!ok) std::remove(temporary.c_str());
    PFPath::Invalidate(native);
    return ok;
}

// The number as the C library's atoi reads it (no digits give 0), held to
// the range of an int instead of overflowing.
int32_t ReadNumber(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])) != 0) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min<int64_t>(value * 10 + (text[i] - '0'), int64_t(INT32_MAX) + 1);
    if (negative) value = -value;
    return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

void RefreshPage()
{
    ZVUIFScenarioEditor* editor = ZVGetScenarioEditor();
    if (editor == nullptr) return;
    editor->RefreshCurrentPage();
    if (ZVUIFSEMainGroup* page = editor->GetCurrentPage()) page->Refresh();
}

} // namespace

long ZVSETextFileOf(const UWideString& typed, FSFileSpec& file, UWideString& fileName)
{
    const std::string name(static_cast<const char*>(typed));
    if (name.empty()) return kNoName;
    // One plain name of the scenarios folder: no folder, drive or "..", and
    // nothing a file name cannot hold.
    const bool printable = std::none_of(name.begin(), name.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || c == 0x7F || std::string_view("*?\"<>|").find(c) != std::string_view::npos;
    });
    if (!ZVIsPlainFileName(typed) || !printable || !platform::strings::IsValidUtf8(name)) return kBadName;
    fileName = typed + kzvSETextFileExtension;
    file.SetVolume(gStartupVolume);
    file.SetDirectory(gStartupDirectory + kzvSETextFileFolder);
    file.SetFile(fileName);
    return 0;
}

long ZVSECheckTextBytes(const std::string& bytes, uint32_t& line)
{
    line = 0;
    for (size_t at = 0; at < bytes.size();) {
        ++line;
        const size_t feed = bytes.find('\n', at);
        const size_t end = feed == std::string::npos ? bytes.size() : feed;
        const std::string_view text(bytes.data() + at, end - at);
        if (text.size() > kzvSETextLineLimit) return kLineTooLong;
        if (text.find('\0') != std::string_view::npos || !platform::strings::IsValidUtf8(text)) return kNotText;
        at = end + 1;
    }
    line = 0;
    return 0;
}

long ZVSEParseTextFile(const std::string& bytes, std::string& body, uint32_t& version, uint32_t& line)
{
    line = 0;
    if (bytes.size() > kzvSMTextFileLimit) return kTooBig;
    std::string_view in(bytes);
    if (in.substr(0, 3) == "\xEF\xBB\xBF") in.remove_prefix(3);
    std::string text;
    text.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i)
        if (!(in[i] == '\r' && i + 1 < in.size() && in[i + 1] == '\n')) text += in[i];
    if (const long refusal = ZVSECheckTextBytes(text, line); refusal != 0) return refusal;

    // The header: "{Version_", a number and "}" within the first line's
    // first 511 characters; what follows them is the body.
    const size_t feed = text.find('\n');
    const size_t headerLength = std::min(feed == std::string::npos ? text.size() : feed + 1, kHeaderLineLength);
    const std::string_view header(text.data(), headerLength);
    line = 1;
    const size_t open = header.find(kVersionMarker);
    if (open == std::string_view::npos) return kBadHeader;
    const size_t digits = open + kVersionMarker.size();
    const size_t close = header.find('}', digits);
    if (close == std::string_view::npos) return kBadHeader;
    const uint32_t read = uint32_t(ReadNumber(header.substr(digits, close - digits)));
    if (read > kzvSETextFileVersion) return kBadHeader;
    line = 0;
    version = read;
    body = text.substr(headerLength);
    return 0;
}

bool ZVSEExportTextBytes(std::string& bytes)
{
    ZVScenarioManager* scenario = gWorld.GetScenarioManager();
    if (scenario == nullptr) return false;
    char* data = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&data, &size);
    if (out == nullptr) return false;
    bool ok = std::fprintf(out, "{Version_%d}\n\n", int(kzvSETextFileVersion)) > 0;
    ok = ok && scenario->ExportText(out) == 0;
    ok = std::fclose(out) == 0 && ok;
    if (ok) bytes.assign(data, size);
    std::free(data);
    return ok;
}

UWideString ZVSEShownTextFileName()
{
    const ZVScenarioManager* scenario = gWorld.GetScenarioManager();
    if (scenario == nullptr) return UWideString();
    const std::string stored(static_cast<const char*>(scenario->mTextFileName));
    const std::string_view extension(kzvSETextFileExtension);
    // A name from a scenario file: only a plain name of the folder is looked for.
    if (stored.size() <= extension.size() || stored.compare(stored.size() - extension.size(), extension.size(), extension) != 0)
        return UWideString();
    const std::string base = stored.substr(0, stored.size() - extension.size());
    FSFileSpec file;
    UWideString name;
    if (ZVSETextFileOf(UWideString(base.c_str()), file, name) != 0 || !Exists(file)) return UWideString();
    return UWideString(base.c_str());
}

namespace {
// The text file the name box names; a name refused is told and gives false.
bool TypedTextFile(UIForm* form, FSFileSpec& file, UWideString& name)
{
    const long refusal = ZVSETextFileOf(TypedName(form), file, name);
    if (refusal != 0) Show(Message(refusal));
    return refusal == 0;
}
}  // namespace

long ZVSEIEExport::ProcessEvent(UIForm* form, UIEntity*)
{
    FSFileSpec file;
    UWideString name;
    if (!TypedTextFile(form, file, name)) return 0;
    PendingExport() = std::make_unique<FSFileSpec>(file);
    if (!Exists(file))
        ExportConfirmed(nullptr);
    else
        Ask(Message(kReplaceQuestion, name), ExportConfirmed, ExportDeclined);
    return 0;
}

long ZVSEIEImport::ProcessEvent(UIForm* form, UIEntity*)
{
    FSFileSpec file;
    UWideString name;
    if (!TypedTextFile(form, file, name)) return 0;
    if (!Exists(file)) {
        Show(Message(kNotFound, name));
        return 0;
    }
    PendingImport() = std::make_unique<ImportRequest>(ImportRequest{file, true});
    Ask(Message(kImportQuestion, name), ImportConfirmed, ImportDeclined);
    return 0;
}

long ZVSEIAExport::Execute()
{
    ZVUIFScenarioEditor* editor = ZVGetScenarioEditor();
    if (editor != nullptr) editor->ApplyCurrentPage();
    ZVScenarioManager* scenario = gWorld.GetScenarioManager();
    const UWideString name = mFile.GetFile();
    std::string bytes;
    if (scenario == nullptr || !ZVSEExportTextBytes(bytes)) {
        Show(Message(kFileFailed, name));
        return 0;
    }
    // Nothing is written that the import would refuse.
    uint32_t line = 0;
    if (const long refusal = ZVSECheckTextBytes(bytes, line); refusal != 0) {
        Show(Message(refusal == kLineTooLong ? kExportLineTooLong : kExportNotText, name, line));
        return 0;
    }
    FSFileSpec folder(mFile);
    folder.SetFile(UWideString());
    if (!folder.IsDirectory()) folder.CreateDirectoryA(true);
    if (!ReplaceWhole(mFile, bytes)) {
        Show(Message(kFileFailed, name));
        return 0;
    }
    UWideString text = Message(kExported, name);
    if (!(name == scenario->mTextFileName)) text = text + "\n" + Message(kNowTheTextFile, name);
    scenario->mTextFileName = name;
    Show(text);
    return 0;
}

long ZVSEIAImport::Execute()
{
    const UWideString name = mFile.GetFile();
    std::string bytes;
    ZVScenarioManager* scenario = gWorld.GetScenarioManager();
    if (scenario == nullptr || !ReadWhole(mFile, bytes)) {
        Show(Message(kFileFailed, name));
        return 0;
    }
    std::string body;
    uint32_t version = 0, line = 0;
    if (const long refusal = ZVSEParseTextFile(bytes, body, version, line); refusal != 0) {
        Show(Message(refusal, name, line));
        return 0;
    }
    // The page's own edits go into the scenario first: what the file does
    // not hold (the picture, say) is shown as edited after the import.
    ZVUIFScenarioEditor* editor = ZVGetScenarioEditor();
    if (editor != nullptr) editor->ApplyCurrentPage();
    const long result = scenario->ImportText(body, version, mCheckFirst);
    if (result == 0) {
        Show(Message(kImported, name));
    } else if (mCheckFirst) {
        UWideString text = Message(kProblemsQuestion, name) + "\n\n";
        const std::vector<UWideString>& problems = scenario->mImportProblems;
        for (size_t i = 0; i < problems.size() && i < kListedProblems; ++i) text = text + problems[i] + "\n\n";
        if (problems.size() > kListedProblems)
            text = text + Message(kMoreProblems, UWideString(), uint32_t(problems.size() - kListedProblems)) + "\n\n";
        PendingImport() = std::make_unique<ImportRequest>(ImportRequest{mFile, false});
        Ask(text, ImportConfirmed, ImportDeclined);
    }
    RefreshPage();
    return 0;
}
