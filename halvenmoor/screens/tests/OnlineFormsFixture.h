#pragma once
// The online forms of the built data set with the online object alone (no
// server answers): a registry folder of the test's own, the forms loaded,
// the online object made with its chat connected, and the small reads and
// writes of the forms' controls the online form tests share.
#include <gtest/gtest.h>

#include "BuiltFormsFixture.h"

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

#include "corvane/ui/UIEditBox.h"
#include "corvane/ui/UILBString.h"
#include "halvenmoor/comms/ZVGameSpy.h"

class OnlineFormsFixture : public BuiltFormsFixture {
protected:
    // The registry folder made from the pattern (ending in XXXXXX), the
    // listed forms loaded to change at once, and the online object made
    // with its chat connected.
    void StartOnline(const char* pattern, std::initializer_list<unsigned long> forms, bool backgrounds = false)
    {
        std::string name = pattern;
        ASSERT_NE(mkdtemp(name.data()), nullptr);
        folder = name;
        setenv("CORVANE_REGISTRY_DIR", folder.c_str(), 1);
        ASSERT_NO_FATAL_FAILURE(LoadBuiltForms(forms, backgrounds, true));
        gRegistrySettings.mOnlineLobbyAddress = "127.0.0.1:1";
        ZVGameSpy::Access online = ZVGameSpy::Create(ZVGameSpySettingsFrom(gRegistrySettings));
        std::lock_guard<std::recursive_mutex> own(online->Lock());
        online->SetChatConnected(true);
    }
    // Gives back what StartOnline made.
    void StopOnline()
    {
        ZVGameSpy::Destroy();
        manager->PopAll();
        Cycles(4);
        UnloadBuiltForms();
        unsetenv("CORVANE_REGISTRY_DIR");
        std::filesystem::remove_all(folder);
    }
    template <class F>
    static void WithOnline(F&& f)
    {
        ZVGameSpy::Access online = ZVGameSpy::Acquire();
        ASSERT_TRUE(online);
        std::lock_guard<std::recursive_mutex> own(online->Lock());
        f(*online.Get());
    }
    UIForm* Open(unsigned long id, UIEvent* open)
    {
        UIForm* form = manager->GetFormByID(id);
        EXPECT_NE(form, nullptr) << id;
        if (form == nullptr) return nullptr;
        ZVBindFormOpenEvent(form, open);
        manager->Push(form, false);
        Cycles(4);
        return form;
    }
    unsigned long Current() const
    {
        UIForm* form = manager->GetCurrentForm();
        return form != nullptr ? form->GetFormID() : 0;
    }
    static void Type(UIForm* form, unsigned long index, const std::string& text)
    {
        dynamic_cast<UIEditBox*>(form->GetControl(index))->SetText(UWideString(text.c_str()));
    }
    static std::string BoxText(UIForm* form, unsigned long index)
    {
        UWideString text;
        dynamic_cast<UIEditBox*>(form->GetControl(index))->GetAllText(text);
        return static_cast<const char*>(text);
    }
    // A list's lines as their mark-up source (what the forms put there).
    static std::vector<std::string> Lines(UIForm* form, unsigned long index)
    {
        std::vector<std::string> lines;
        for (const UITOLine& line : dynamic_cast<UILBString*>(form->GetControl(index))->GetDataArray())
            lines.emplace_back(static_cast<const char*>(line.GetSourceText()));
        return lines;
    }

    std::string folder;
};
