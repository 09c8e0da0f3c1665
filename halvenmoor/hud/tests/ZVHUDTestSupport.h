#pragma once
// What the HUD's control tests share: a form on the toolkit's recording
// display driven by injected SDL input on the test clock, the HUD's hooks
// recording what the controls send, play and queue, button-table entries
// whose textures are small files of a temporary folder, and world
// constants set by entry.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "corvane/file/FSPath.h"
#include "corvane/graphics/GEImageFile.h"
#include "corvane/graphics/GETextureFile.h"
#include "corvane/graphics/GETextureManager.h"
#include "corvane/graphics/tests/GEStubSurface.h"
#include "corvane/ui/tests/UIControlFixture.h"
#include "halvenmoor/comms/ZVMessage.h"
#include "halvenmoor/hud/ZVHUDServices.h"
#include "halvenmoor/tables/ZVButtonMedia.h"
#include "halvenmoor/tables/ZVDatabaseTable.h"
#include "halvenmoor/tables/ZVTableFile.h"
#include "halvenmoor/uishell/ZVAction.h"

namespace hudtest {

// The HUD hooks, recording.
struct Recorder {
    std::vector<ZVMessage*> sent;
    std::vector<uint32_t> sounds;
    std::vector<ZVAction*> actions;
    std::vector<std::string> chat;
    int invalidated = 0;

    Recorder()
    {
        ZVHUDServices& s = ZVGetHUDServices();
        s.sendMessage = [this](ZVMessage* m) { sent.push_back(m); };
        s.playSound = [this](uint32_t id) { sounds.push_back(id); };
        s.queueAction = [this](ZVAction* a) { actions.push_back(a); };
        s.postSystemChatLine = [this](const UWideString& t) { chat.emplace_back(static_cast<const char*>(t)); };
        s.invalidateForm = [this](UIForm*) { ++invalidated; };
    }
    ~Recorder()
    {
        Clear();
        ZVResetHUDServices();
    }
    void Clear()
    {
        for (ZVMessage* m : sent) m->Dereference();
        for (ZVAction* a : actions) a->Dereference();
        sent.clear();
        actions.clear();
        sounds.clear();
        chat.clear();
        invalidated = 0;
    }
    std::vector<int> SentTypes() const
    {
        std::vector<int> types;
        for (ZVMessage* m : sent) types.push_back(m->GetType());
        return types;
    }
};

// Button-table entries over texture files of a temporary folder: 64 x 64
// icons; entry 0 of border style 1 (every overlay, auto-cast too), entry 1
// of style 6 (no auto-cast texture).
struct ButtonTextures {
    std::filesystem::path folder;
    GEStubScreen screen;
    std::unique_ptr<GETextureManager> manager;

    void Picture(const std::string& name, uint32_t size)
    {
        GEImage image(size, size, true);
        image.pixels.assign(size_t(size) * size, 0xFF808080u);
        std::filesystem::create_directories((folder / name).parent_path());
        FSFileSpec file((folder / (name + ".vkx")).string().c_str());
        ASSERT_EQ(GEWriteTextureFile(file, 0, {image}, kgeImageTGA), 0);
    }
    static ZVTableRecord Button(const char* icon, int32_t style)
    {
        ZVTableRecord r(ZVTableLayout{0, 228});
        r.SetText(100, 104, icon);
        r.SetInt(204, 4);
        r.SetInt(216, 1);
        r.SetInt(224, style);
        return r;
    }
    void Load()
    {
        std::string name = (std::filesystem::temp_directory_path() / "hud-buttons-XXXXXX").string();
        ASSERT_NE(::mkdtemp(name.data()), nullptr);
        folder = name;
        Picture("icon_a", 64);
        Picture("icon_b", 64);
        for (const char* s : {"_up", "_down", "_dither", "_Embargo", "_Autocast"})
            Picture(std::string("textures/circle_xsilverborder") + s, 16);
        for (const char* s : {"_up", "_down", "_dither", "_Embargo"})
            Picture(std::string("textures/border_xMedal") + s, 16);
        auto* path = new FSPath();
        path->AddDirectory(FSFileSpec((folder.string() + "/").c_str()), true);
        manager = std::make_unique<GETextureManager>(path);
        path->Dereference();
        manager->SetScreen(&screen);
        ZVButtonObjectMedia::SetTextureSource(manager.get(), GETextureDescription(), 1024);
        ZVGetTable(5)->Assign({Button("icon_a", 1), Button("icon_b", 6)});
        ZVButtonObjectMedia::LoadTable();
    }
    ~ButtonTextures()
    {
        if (folder.empty()) return;
        ZVButtonObjectMedia::ClearTable();
        ZVGetTable(5)->Clear();
        ZVButtonObjectMedia::SetTextureSource(nullptr, GETextureDescription(), 1024);
        manager.reset();
        std::error_code code;
        std::filesystem::remove_all(folder, code);
    }
};

// World constants: 80 entries, each (first integer, second integer).
inline void SetWorldConstants(const std::map<size_t, std::pair<int32_t, int32_t>>& values)
{
    std::vector<ZVTableRecord> records(80, ZVTableRecord(ZVTableLayout{0, 32}));
    for (const auto& [entry, pair] : values) {
        records[entry].SetInt(20, pair.first);
        records[entry].SetInt(24, pair.second);
    }
    ZVGetTable(15)->Assign(records);
}

} // namespace hudtest
