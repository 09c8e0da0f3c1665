// The scenario's texts as a plain text file: each entry a key line "{key}"
// and the text behind it closed by two line feeds (an entry whose value is
// in its key has no text). The scenario texts and objectives come first,
// then the effects' and chat conditions' texts by serial number, then the
// player names.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

constexpr uint32_t kMediaChangeText = 1, kMediaSendDialog = 2, kMediaSendMessage = 3, kMediaQuestion = 4;
constexpr uint32_t kObjectSetName = 10, kObjectSetUnitName = 13, kGameCounter = 6, kPlayerRenameCiv = 12;

// The texts an effect shows or sets, in their numbered order.
std::vector<UWideString*> TextsOf(ZVSMEffect& e)
{
    std::vector<UWideString*> out;
    switch (e.mFamily) {
    case ZVSMEffect::kMedia:
        if (e.mMediaKind == kMediaChangeText) out.push_back(&e.mExtraText);
        if (e.mMediaKind == kMediaSendDialog || e.mMediaKind == kMediaSendMessage) out.push_back(&e.mText);
        if (e.mMediaKind == kMediaQuestion) {
            out.push_back(&e.mText);
            for (ZVSMEAnswer& a : e.mAnswers) out.push_back(&a.mText);
        }
        break;
    case ZVSMEffect::kObject:
        if (e.mObjectKind == kObjectSetName || e.mObjectKind == kObjectSetUnitName) out.push_back(&e.mNewName);
        break;
    case ZVSMEffect::kGame:
        if (e.mGameKind == kGameCounter) out.push_back(&e.mExtraText);
        break;
    case ZVSMEffect::kPlayer:
        if (e.mPlayerKind == kPlayerRenameCiv) out.push_back(&e.mNewName);
        break;
    default: break;
    }
    return out;
}

std::string Text(const UWideString& t) { return static_cast<const char*>(t); }

// "<serial>_<number><marker><name>": 9 when the key is not of that form.
long ParseNumbered(const UWideString& key, const char* marker, uint32_t& serial, uint32_t& number, UWideString& name)
{
    const std::string k = Text(key);
    const size_t p = k.find(marker);
    if (p == std::string::npos || p == 0) return 9;
    name = UWideString(k.substr(p + std::strlen(marker)).c_str());
    const std::string head = k.substr(0, p);
    const size_t q = head.find('_');
    if (q == std::string::npos || q == 0) return 9;
    serial = uint32_t(std::atoi(head.substr(0, q).c_str()));
    number = uint32_t(std::atoi(head.substr(q + 1).c_str()));
    return 0;
}

UWideString Formatted(long id, const std::string& a, const std::string& b = std::string())
{
    // The resource text is a format of up to two texts or numbers; only %s
    // and %d are honoured, each taking the next argument as text.
    std::string format = Text(ZVSMString(id));
    std::string out;
    const std::string* args[] = {&a, &b};
    size_t next = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() && (format[i + 1] == 's' || format[i + 1] == 'd')) {
            if (next < 2) out += *args[next++];
            ++i;
        } else {
            out += format[i];
        }
    }
    if (next == 0) out += " " + a;
    return UWideString(out.c_str());
}

} // namespace

bool ZVScenarioManager::IsImportKey(const UWideString& key)
{
    const std::string k = Text(key);
    return k.find("_Effect:") != std::string::npos || k.find("_Condition:") != std::string::npos ||
           k.find("_Player Name:") != std::string::npos || ZVSMMediaStrings::IsImportKey(key);
}

long ZVScenarioManager::ParseEffectKey(const UWideString& key, uint32_t& serial, uint32_t& number, UWideString& name)
{
    return ParseNumbered(key, "_Effect:", serial, number, name);
}

long ZVScenarioManager::ParseConditionKey(const UWideString& key, uint32_t& serial, uint32_t& number, UWideString& name)
{
    return ParseNumbered(key, "_Condition:", serial, number, name);
}

long ZVScenarioManager::ParsePlayerKey(const UWideString& key, uint32_t& player, UWideString& name)
{
    const std::string k = Text(key);
    const size_t p = k.find("_Player Name:");
    if (p == std::string::npos || p == 0) return 9;
    player = uint32_t(std::atoi(k.substr(0, p).c_str()));
    name = UWideString(k.substr(p + 13).c_str());
    return 0;
}

long ZVScenarioManager::ExportText(FILE* file)
{
    bool ok = true;
    auto put = [&](const std::string& line) { ok = std::fputs(line.c_str(), file) >= 0 && ok; };
    const ZVSMMediaStrings& m = mMediaStrings;
    for (const auto& [key, text] : {std::pair{"1_After Math", &m.mAfterMath}, std::pair{"0_Hints", &m.mHints},
                                    std::pair{"3_Instructions", &m.mInstructions}, std::pair{"2_History", &m.mHistory}}) {
        put("{" + std::string(key) + "}\n");
        put(Text(*text) + "\n\n");
    }
    put("{5_ScenarioName:" + Text(m.mScenarioName) + "}\n");
    for (size_t i = 0; i < m.mObjectives.size(); ++i) {
        put("{4_ObjectivesName-" + std::to_string(i) + "}\n" + Text(m.mObjectives[i].mName) + "\n\n");
        put("{4_ObjectivesHelp-" + std::to_string(i) + "}\n" + Text(m.mObjectives[i].mHelp) + "\n\n");
    }
    if (!ok) return 9;
    for (auto& e : mEffects) {
        const std::vector<UWideString*> texts = TextsOf(*e);
        for (size_t j = 0; j < texts.size(); ++j)
            put("{" + std::to_string(e->mSerialNumber) + "_" + std::to_string(j) + "_Effect:" + Text(e->mName) + "}\n" +
                Text(*texts[j]) + "\n\n");
        if (!ok) break;
    }
    for (auto& c : mConditions) {
        if (!ok) break;
        if (c->mKind == ZVSMCondition::kChatMessage)
            put("{" + std::to_string(c->mSerialNumber) + "_0_Condition:" + Text(c->mName) + "}\n" + Text(c->mChatText) + "\n\n");
    }
    const ZVWorld& world = GetWorld();
    for (uint32_t p = 1; p < world.GetPlayerCount(); ++p)
        if (const RTSPlayer* player = world.GetPlayer(p)) put("{" + std::to_string(p) + "_Player Name:" + Text(player->GetName()) + "}\n");
    return ok ? 0 : 9;
}

long ZVScenarioManager::ApplyEntry(const UWideString& key, const UWideString& text, bool apply, std::vector<UWideString>* problems)
{
    auto problem = [&](const UWideString& message) {
        if (problems != nullptr) problems->push_back(message);
        return 9L;
    };
    const std::string k = Text(key);
    if (ZVSMMediaStrings::ClassifyImportKey(key) == 0) return apply ? mMediaStrings.ImportValue(key, UWideString(), text) : 0;
    uint32_t serial = 0, number = 0;
    UWideString name;
    if (ParseEffectKey(key, serial, number, name) == 0) {
        ZVSMEffect* e = GetEffectBySerial(serial);
        if (e == nullptr) return problem(Formatted(10028, std::to_string(serial), k));
        const std::vector<UWideString*> texts = TextsOf(*e);
        // The number names one of the effect's texts; an answer beyond them
        // (or a text the effect lacks) is refused, never written past.
        if (number >= texts.size()) {
            // Effects of the other families take their name and nothing else.
            const bool nameOnly = texts.empty() && e->mFamily != ZVSMEffect::kMedia && e->mFamily != ZVSMEffect::kObject;
            if (apply && nameOnly) {
                e->mName = name;
                return 0;
            }
            return problem(Formatted(10029, k));
        }
        long result = 0;
        if (!(name == e->mName)) result = problem(Formatted(10030, k, Text(e->mName)));
        if (apply) {
            e->mName = name;
            *texts[number] = text;
        }
        return problems != nullptr ? result : 0;
    }
    if (ParseConditionKey(key, serial, number, name) == 0) {
        ZVSMCondition* c = GetConditionBySerial(serial);
        if (c == nullptr) return problem(Formatted(10054, std::to_string(serial), k));
        if (c->mKind != ZVSMCondition::kChatMessage) return problem(Formatted(10053, k));
        long result = 0;
        if (!(name == c->mName)) result = problem(Formatted(10055, k, Text(c->mName)));
        if (apply) {
            c->mName = name;
            c->mChatText = text;
        }
        return problems != nullptr ? result : 0;
    }
    uint32_t player = 0;
    if (ParsePlayerKey(key, player, name) == 0) {
        if (player == 0 || player >= GetWorld().GetPlayerCount()) return problems != nullptr ? problem(Formatted(10056, std::to_string(player))) : 0;
        RTSPlayer* p = GetWorld().GetPlayer(player);
        if (p == nullptr) return apply ? 9 : 0;
        if (apply) p->SetName(name);
        return 0;
    }
    return problem(Formatted(10027, k));
}

long ZVScenarioManager::CheckImport(const std::vector<UWideString>& keys, const std::vector<UWideString>& texts)
{
    mImportProblems.clear();
    for (size_t i = 0; i < keys.size(); ++i) ApplyEntry(keys[i], texts[i], false, &mImportProblems);
    return mImportProblems.empty() ? 0 : 9;
}

long ZVScenarioManager::ApplyImport(const std::vector<UWideString>& keys, const std::vector<UWideString>& texts, bool keepGoing)
{
    long result = 0;
    for (size_t i = 0; i < keys.size(); ++i) {
        if (ApplyEntry(keys[i], texts[i], true, nullptr) != 0) {
            result = 9;
            if (!keepGoing) break;
        }
    }
    return result;
}

long ZVScenarioManager::ImportText(FILE* file, uint32_t version, bool checkFirst)
{
    std::string body;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
        if (body.size() + n > kzvSMTextFileLimit) return 9;
        body.append(buffer, n);
    }
    if (std::ferror(file) != 0) return 9;
    return ImportText(body, version, checkFirst);
}

long ZVScenarioManager::ImportText(const std::string& body, uint32_t, bool checkFirst)
{
    // A text cannot hold a null character: such a body is damaged.
    if (body.find('\0') != std::string::npos) return 9;
    std::vector<UWideString> keys, texts;
    std::string open;
    bool isOpen = false;
    auto close = [&] {
        if (!isOpen) return true;
        for (int i = 0; i < 2 && !open.empty() && open.back() == '\n'; ++i) open.pop_back();
        texts.push_back(UWideString(open.c_str()));
        return keys.size() == texts.size();
    };
    // Each line whole, with its line feed (the last one may lack it): a long
    // key line is still one key line.
    for (size_t at = 0; at < body.size();) {
        const size_t feed = body.find('\n', at);
        const size_t end = feed == std::string::npos ? body.size() : feed + 1;
        const std::string line = body.substr(at, end - at);
        at = end;
        std::vector<UWideString> tokens;
        UWideString(line.c_str()).Tokenize("{}", tokens);
        if (tokens.size() == 2 && IsImportKey(tokens[0])) {
            if (!close()) return 9;
            keys.push_back(tokens[0]);
            open.clear();
            isOpen = true;
        } else if (isOpen) {
            open += line;
        }
    }
    if (!close()) return 9;
    if (checkFirst && CheckImport(keys, texts) != 0) return 9;
    // Checked or not, an entry that cannot be applied is skipped and the
    // rest still come in: an import the user let through despite its listed
    // problems takes every text it can, not just those before the first
    // problem.
    return ApplyImport(keys, texts, true);
}
