/*
 * Replaces the toolkit's keyboard, mouse, display and font service with in-memory ones that a test
 * drives by hand and reads afterwards. Devices and Fonts register themselves globally on
 * construction and clear the registration on destruction, so a test keeps them alive while the
 * toolkit runs. Input flows from fields or queued hot keys through the device interfaces into the
 * code under test. Output comes back as entries in the Display vectors, and callbacks leave their
 * traces in Recorder and TestControl. EndFrame has to be called between simulated frames, or a
 * button edge is seen again in the next one.
 */
#pragma once
// Stand-ins for the devices, display and fonts the toolkit talks to, and a
// control and events that record what happens to them.
#include <map>
#include <string>
#include <vector>

#include "corvane/graphics/GEBitmap.h"
#include "corvane/graphics/GELine.h"
#include "corvane/graphics/GERhombus.h"
#include "corvane/graphics/GETextureCoordinate.h"
#include "corvane/ui/UIControl.h"
#include "corvane/ui/UIDisplay.h"
#include "corvane/ui/UIEvent.h"
#include "corvane/ui/UIFont.h"
#include "corvane/ui/UIEntityGroup.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIInput.h"
#include "corvane/ui/UIManager.h"
#include "corvane/ui/UIStyledText.h"

namespace uitest {

// Tests write these fields directly. The flags are edges meant to last one frame, while value is a
// state that can last longer.
struct Entity : UIInputEntity {
    long value = 0;
    bool pressed = false, unpressed = false, doublePressed = false;
    long GetValue() const override { return value; }
    bool JustPressed() const override { return pressed; }
    bool JustUnpressed() const override { return unpressed; }
    bool JustDoublePressed() const override { return doublePressed; }
    // Leaves value alone, so a key that is held down stays down after its press edge is gone.
    void Clear() { pressed = unpressed = doublePressed = false; }
};

// Holds two independent kinds of input: polled state in keys, and hot key events in queue. Setting
// one does not touch the other, so code that reads both needs both set up.
struct Keyboard : UIKeyboardDevice {
    std::map<unsigned long, Entity> keys;
    UIHotKeyQueue queue;
    int suspends = 0;
    // The map creates an idle entity for a code it has not seen, so the result is never null. Map
    // nodes do not move, so the pointer stays good while further keys are added.
    UIInputEntity* GetEntity(unsigned long code) override { return &keys[code]; }
    // Matching is left to the toolkit's own UIHotKeyQueue, so tests exercise the real hot key
    // rules and only the key events are made up.
    long ProcessHotKeyEvents(const UIHotKeyMapList& maps, bool captured) override { return queue.Process(maps, captured); }
    bool GetFiredHotKeyEvent() const override { return queue.GetFiredHotKeyEvent(); }
    void Suspend() override { ++suspends; }
    // Queues an event for hot key handling but leaves the entity in keys unpressed.
    void Press(uint8_t code, uint32_t modifiers = 0) { queue.Push(UIInputKey(0, modifiers, code), UIHotKeyQueue::kPress); }
    void DoublePress(uint8_t code) { queue.Push(UIInputKey(0, 0, code), UIHotKeyQueue::kDoublePress); }
    void Release(uint8_t code, uint32_t modifiers = 0) { queue.Push(UIInputKey(0, modifiers, code), UIHotKeyQueue::kRelease); }
    // Drops the edges only; hot key events still waiting in queue are not removed.
    void EndFrame()
    {
        for (auto& k : keys) k.second.Clear();
    }
};

struct Mouse : UIMouseDevice {
    Entity entities[6];
    // EndFrame does not reset this, so the mouse reports an update every frame until a test sets
    // it to false.
    bool news = true;
    // Index 5 is the last valid one; from 6 on the caller gets null.
    UIInputEntity* GetEntity(unsigned long index) override { return index < 6 ? &entities[index] : nullptr; }
    bool GetShouldUpdate() const override { return news; }
    void EndFrame()
    {
        for (Entity& e : entities) {
            e.Clear();
            // Slots 3 and 4 keep their value from frame to frame, while the others fall back to 0.
            // The loop has no index, so the slots are told apart by address.
            if (&e != &entities[3] && &e != &entities[4]) e.value = 0;
        }
    }
};

// Installs the fake devices for one test and removes them after it.
struct Devices {
    Keyboard keyboard;
    Mouse mouse;
    Devices()
    {
        UISetKeyboard(&keyboard);
        UISetMouse(&mouse);
    }
    // The body runs before the members are destroyed, so the globals stop pointing at the keyboard
    // and mouse while both still exist.
    ~Devices()
    {
        UISetKeyboard(nullptr);
        UISetMouse(nullptr);
    }
};

// Draws nothing: a draw call appends what it was given and reports 0. Sizes in textures and
// pointers in engineTextures are separate tables, so a test that needs both for one name fills
// both.
struct Display : UIDisplay {
    unsigned long width = 800, height = 600;
    std::map<std::string, std::pair<unsigned long, unsigned long>> textures;
    std::vector<UIDisplayQuad> quads;
    std::vector<std::string> texts;
    std::vector<GE2DPoint> textLocations;
    std::vector<GERectangle> textClips;
    // The font each text was drawn in (a text without one shows nothing).
    std::vector<const UIFont*> textFonts;
    std::vector<GEColor> textColours;
    unsigned long GetWindowWidth() const override { return width; }
    unsigned long GetWindowHeight() const override { return height; }
    // An unknown name returns false and leaves w and h as the caller had them.
    bool GetTextureSize(const char* name, unsigned long& w, unsigned long& h) override
    {
        auto it = textures.find(name);
        if (it == textures.end()) return false;
        w = it->second.first;
        h = it->second.second;
        return true;
    }
    long DrawQuad(const UIDisplayQuad& quad) override
    {
        quads.push_back(quad);
        return 0;
    }
    // Pushes one entry to each of five vectors, so index i describes the same text in all of them.
    // The characters are copied, but the font is a bare pointer without a reference and is good
    // only while someone else holds the font.
    long DrawText(const UIStyledText& text, const GERectangle& clip, float) override
    {
        texts.push_back(static_cast<const char*>(text.GetText()));
        textLocations.push_back(text.GetLocation());
        textClips.push_back(clip);
        textFonts.push_back(text.GetFont());
        textColours.push_back(text.GetFgColor());
        return 0;
    }

    // The engine's drawables as drawn: corners, texture coordinates and
    // opacities at the time of the draw.
    struct DrawnBitmap {
        // These two point at live objects, whereas the arrays below are copies that later changes
        // to the bitmap cannot alter.
        GEBitmap* bitmap;
        GETexture* texture;
        GE2DPoint corners[4];
        float u[4], v[4];
        float opacity[4];
    };
    std::map<std::string, GETexture*> engineTextures;
    std::vector<DrawnBitmap> bitmaps;
    std::vector<std::pair<GE2DPoint, GE2DPoint>> lines;
    std::vector<GERectangle> rhombuses;
    struct FilledRectangle {
        GERectangle rectangle;
        GEColor color;
    };
    std::vector<FilledRectangle> filled;
    long DrawFilledRectangle(const GERectangle& rectangle, const GEColor& color, float) override
    {
        filled.push_back({rectangle, color});
        return 0;
    }
    GETexture* GetTexture(const char* name) override
    {
        auto it = engineTextures.find(name);
        return it != engineTextures.end() ? it->second : nullptr;
    }
    long DrawBitmap(GEBitmap* b) override
    {
        DrawnBitmap d{b, b->GetTexture(), {}, {}, {}, {}};
        b->GetLocationPerVertex(d.corners[0], d.corners[1], d.corners[2], d.corners[3]);
        GETextureCoordinate t[4];
        b->GetTextureCoordinatesPerVertex(t[0], t[1], t[2], t[3]);
        for (int i = 0; i < 4; ++i) {
            d.u[i] = t[i].GetU();
            d.v[i] = t[i].GetV();
        }
        b->GetOpacityPerVertex(d.opacity[0], d.opacity[1], d.opacity[2], d.opacity[3]);
        bitmaps.push_back(d);
        return 0;
    }
    // Takes an array of count lines and stores one start and end pair for each, so a single call
    // can add several entries, or none for a count of 0.
    long DrawLines(GELine* l, unsigned long count) override
    {
        for (unsigned long i = 0; i < count; ++i) lines.emplace_back(l[i].GetStartPoint(), l[i].GetEndPoint());
        return 0;
    }
    long DrawRhombus(GERhombus* r) override
    {
        rhombuses.push_back(r->GetRectangle());
        return 0;
    }
    // Empties every recording vector together, which keeps the parallel text vectors in step. The
    // window size and both texture tables are setup rather than results, so they stay.
    void ClearDrawn()
    {
        quads.clear();
        texts.clear();
        textLocations.clear();
        textClips.clear();
        textFonts.clear();
        textColours.clear();
        bitmaps.clear();
        lines.clear();
        rhombuses.clear();
        filled.clear();
    }
};

// Every character is charWidth pixels wide; the line is height pixels.
class FixedFont : public UIFont {
public:
    FixedFont(const UWideString& name, unsigned long size, unsigned long style, unsigned long quality, float charWidth)
        : UIFont(name, size, style, quality), mCharWidth(charWidth)
    {
    }
    // The size doubles as the line height, so a font of size 20 gives lines of 20 pixels.
    long GetHeight() const override { return static_cast<long>(GetSize()); }
    // Looks at the count and not at the characters: 4 characters at a charWidth of 10 measure 40.
    float MeasureText(const char*, unsigned long count) const override { return mCharWidth * static_cast<float>(count); }

private:
    float mCharWidth;
};

struct Fonts : UIFontService {
    std::vector<FixedFont*> made;
    // Read when a font is made. The lookup does not compare widths, so changing this later has no
    // effect on a font that already exists; set it before the first request.
    float charWidth = 10.0f;
    Fonts() { UISetFontService(this); }
    ~Fonts() override
    {
        // Unregisters first, so no lookup can reach the service while it gives up its fonts. What
        // is released is the service's own reference to each.
        UISetFontService(nullptr);
        for (FixedFont* f : made) f->Dereference();
    }
    // Equal requests share one font. Either way the caller receives a reference of its own and has
    // to release it.
    UIFont* FindOrCreateFont(const UWideString& name, unsigned long size, unsigned long style,
                             unsigned long quality) override
    {
        for (FixedFont* f : made) {
            if (f->GetName() == name && f->GetSize() == size && f->GetStyle() == style && f->GetQuality() == quality) {
                f->Reference();
                return f;
            }
        }
        auto* f = new FixedFont(name, size, style, quality, charWidth);
        made.push_back(f);
        // The reference from construction belongs to made; this second one is the caller's.
        f->Reference();
        return f;
    }
};

// An event that counts its runs and records with what it ran.
class Recorder : public UIEvent {
public:
    // Several recorders may share one log, which then shows the order in which they ran. The log
    // is borrowed and must outlive the recorder; null means that runs are only counted.
    explicit Recorder(std::vector<std::string>* log = nullptr, std::string name = "") : mLog(log), mName(std::move(name)) {}
    long ProcessEvent(UIForm* form, UIEntity* entity) override
    {
        ++runs;
        lastForm = form;
        lastEntity = entity;
        if (mLog != nullptr) mLog->push_back(mName);
        return 0;
    }
    int runs = 0;
    int initializations = 0;
    int uninitializations = 0;
    UIForm* lastForm = nullptr;
    UIEntity* lastEntity = nullptr;

protected:
    long InitializeEvent() override
    {
        ++initializations;
        return 0;
    }
    long UninitializeEvent() override
    {
        ++uninitializations;
        return 0;
    }

private:
    std::vector<std::string>* mLog;
    std::string mName;
};

// Keeps a reference of its own so that tests can read counts after the
// holders are gone.
struct Held {
    Recorder* event;
    explicit Held(std::vector<std::string>* log = nullptr, std::string name = "") : event(new Recorder(log, std::move(name))) {}
    ~Held() { event->Dereference(); }
    // A copy would release the same single reference a second time in its destructor.
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    Recorder* operator->() const { return event; }
};

class TestControl : public UIControl {
public:
    TestControl(unsigned long id, const GERectangle& r, UIForm* form, unsigned long index, unsigned long type = 1)
        : UIControl(type, id, r, form, index, 0, 0)
    {
    }
    long MouseLButtonDown() override { return Log("ldown"); }
    long MouseLButtonUp() override { return Log("lup"); }
    // Moves are counted and kept out of log, so the log compares cleanly as a sequence of button
    // calls.
    long MouseMove(const GE2DPoint&) override
    {
        ++moves;
        return 0;
    }
    long MouseRButtonDown() override { return Log("rdown"); }
    void TabbedTo() override { focused = true; }
    void TabbedFrom() override { focused = false; }
    long UpdateKeyboard() override
    {
        ++keyboardUpdates;
        return 0;
    }
    long UpdateTranslatedKey(const char* text, short) override
    {
        typed += text;
        return 0;
    }
    long MouseWheelTurned(long amount) override
    {
        // Turns add up with their sign, so 2 followed by -1 leaves 1. The caller gets whatever
        // wheelResult the test has chosen.
        wheel += amount;
        return wheelResult;
    }
    bool GetTabable() const override { return tabable; }
    bool GetIsChecked() const override { return checked; }
    bool GetIMEEnabled() const override { return ime; }
    void Capture() { CaptureMouse(); }
    void CaptureKeys() { CaptureKeyboard(); }

    std::vector<std::string> log;
    std::string typed;
    int moves = 0;
    int keyboardUpdates = 0;
    long wheel = 0;
    long wheelResult = 0;
    bool focused = false;
    bool tabable = true;
    bool checked = false;
    bool ime = false;

private:
    long Log(const char* what)
    {
        log.push_back(what);
        return 0;
    }
};

// A close transition that finishes when told.
class Transition : public UIFTransition {
public:
    // The flag belongs to the test and must outlive the transition. It is read afresh on each
    // query, so flipping it is enough to end the transition.
    explicit Transition(bool* finished) : mFinished(finished) {}
    void StartTransition(unsigned long) override { ++starts; }
    long CopyData() override { return 0; }
    bool GetIsFinished() const override { return *mFinished; }
    // Deliberately leaves the flag alone: asking for the finish does not make GetIsFinished true.
    void FinishTransition() override {}
    int starts = 0;

private:
    bool* mFinished;
};

inline GERectangle Rect(float l, float t, float r, float b) { return GERectangle(l, t, r, b); }

} // namespace uitest
