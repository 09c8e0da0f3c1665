/*
 * Reads TOML descriptions of forms, controls, fonts and backgrounds into record structs, and
 * paints simple textures from a TOML description into TGA bytes. A reader parses the file, walks a
 * list of tables such as [[control]] and hands each table to Apply, which finds a setter for each
 * key in a map. The setters check values through Whole, Real and Wholes; a bad one throws
 * SourceFault, which the public functions turn into false and an error text. Records are appended
 * to the caller's vectors, and control events and menus refer to controls by their index there.
 * Texture building reads its keys directly.
 */
#include "UITableSources.h"

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <sstream>
#include <type_traits>

#include <toml++/toml.h>

#include "UITableWriters.h"
#include "corvane/graphics/GEImageFile.h"

namespace {

// Carries a finished message up to the function that started the read. It isn't derived from
// std::exception, so code that can reach Fail has to run inside a try block that catches
// SourceFault itself.
struct SourceFault {
    std::string text;
};

// Being noreturn, it lets callers test a pointer or optional, call Fail, and use the value on the
// next line without an else branch.
[[noreturn]] void Fail(const std::string& text) { throw SourceFault{text}; }

// Gives the file:line prefix of a message, using the place the parser noted in the node.
std::string Where(const std::string& file, const toml::node& node)
{
    return file + ":" + std::to_string(node.source().begin.line);
}

// A syntax error or a file that can't be opened leaves toml++ as parse_error; it is turned into a
// SourceFault here so that callers need just one handler.
toml::table Parse(const std::string& file)
{
    try {
        return toml::parse_file(file);
    } catch (const toml::parse_error& e) {
        std::ostringstream text;
        text << file << ":" << e.source().begin.line << ": " << e.description();
        Fail(text.str());
    }
}

// Checks the number against the range of T before narrowing it, so 300 for a uint8_t is refused
// instead of becoming 44. The limits are compared as int64_t, so T must be a type whose limits fit
// in that.
template <class T>
T Whole(const toml::node& node, const std::string& where, const std::string& key)
{
    // A boolean also serves for a whole-number key, as 1 or 0, so `visible = true` and `visible =
    // 1` mean the same.
    if (const auto flag = node.value_exact<bool>()) return static_cast<T>(*flag ? 1 : 0);
    // value_exact doesn't convert, so 5.0 or a quoted 5 leaves the optional empty and fails.
    const std::optional<int64_t> value = node.value_exact<int64_t>();
    if (!value || *value < static_cast<int64_t>(std::numeric_limits<T>::min()) ||
        *value > static_cast<int64_t>(std::numeric_limits<T>::max()))
        Fail(where + ": " + key + " must be a whole number from " +
             std::to_string(static_cast<int64_t>(std::numeric_limits<T>::min())) + " to " +
             std::to_string(static_cast<int64_t>(std::numeric_limits<T>::max())));
    return static_cast<T>(*value);
}

// Unlike Whole, this uses the converting value(), so `yaw = 1` is as good as `yaw = 1.0`.
float Real(const toml::node& node, const std::string& where, const std::string& key)
{
    const std::optional<double> value = node.value<double>();
    // TOML can write inf and nan, which are valid doubles; they are refused here before they reach
    // a layout or opacity field.
    if (!value || !std::isfinite(*value)) Fail(where + ": " + key + " must be a number");
    return static_cast<float>(*value);
}

// Accepts a list of exactly `count` entries, so callers may index the result up to count - 1
// without a check of their own. Whole<T> applies its range check to each entry.
template <class T>
std::vector<T> Wholes(const toml::node& node, const std::string& where, const std::string& key, size_t count)
{
    const toml::array* array = node.as_array();
    if (array == nullptr || array->size() != count)
        Fail(where + ": " + key + " must be a list of " + std::to_string(count) + " whole numbers");
    std::vector<T> out;
    for (const toml::node& v : *array) out.push_back(Whole<T>(v, where, key));
    return out;
}

// A layout edge: [type, offset].
void Edge(const toml::node& node, const std::string& where, const std::string& key, uint32_t& type, float& offset)
{
    const toml::array* array = node.as_array();
    if (array == nullptr || array->size() != 2) Fail(where + ": " + key + " must be [type, offset]");
    // The type must be a whole number, while the offset may have a fraction: [4, 0.25] stores type
    // 4 and offset 0.25.
    type = Whole<uint32_t>((*array)[0], where, key);
    offset = Real((*array)[1], where, key);
}

// [left, top, width, height]: left and top from the parent's near edges,
// right and bottom as sizes.
template <class R>
void At(R& r, const toml::node& node, const std::string& where)
{
    const toml::array* array = node.as_array();
    if (array == nullptr || array->size() != 4) Fail(where + ": at must be [left, top, width, height]");
    float v[4];
    for (size_t i = 0; i < 4; ++i) v[i] = Real((*array)[i], where, "at");
    // Type 0 measures from the near edge and type 5 makes the offset a size, so at = [10, 20, 100,
    // 30] stores left 10 and top 20 under type 0, right 100 and bottom 30 under type 5.
    // UIReadControlSources looks for this 0, 0, 5, 5 pattern when it scales controls, so the two
    // places must change together.
    r.mLeftType = 0, r.mLayoutLeft = v[0];
    r.mTopType = 0, r.mLayoutTop = v[1];
    r.mRightType = 5, r.mLayoutRight = v[2];
    r.mBottomType = 5, r.mLayoutBottom = v[3];
}

using FormKey = std::function<void(UIDbDataForms&, const toml::node&, const std::string&)>;
using ControlKey = std::function<void(UIDbControl&, const toml::node&, const std::string&)>;

// Makes a setter for member M. The member's own type picks the range that Whole checks, so a field
// that changes type gets new limits without an edit here. The lambda keeps only the key pointer,
// so key must be a string literal or live as long as the map.
template <class R, auto M>
std::function<void(R&, const toml::node&, const std::string&)> Int(const char* key)
{
    return [key](R& r, const toml::node& n, const std::string& w) {
        using T = std::remove_reference_t<decltype(r.*M)>;
        // A bool member is read as a uint8_t and compared with 0: true, 1 and 200 set it, false
        // and 0 clear it, 256 is refused.
        if constexpr (std::is_same_v<T, bool>)
            r.*M = Whole<uint8_t>(n, w, key) != 0;
        else
            r.*M = Whole<T>(n, w, key);
    };
}

template <class R, auto M>
std::function<void(R&, const toml::node&, const std::string&)> Float(const char* key)
{
    return [key](R& r, const toml::node& n, const std::string& w) { r.*M = Real(n, w, key); };
}

// Makes a setter that takes string nodes; a number isn't turned into text. Length isn't checked
// here: the readers find out that a name is too long by encoding the finished record.
template <class R, auto M>
std::function<void(R&, const toml::node&, const std::string&)> Text(const char* key)
{
    return [key](R& r, const toml::node& n, const std::string& w) {
        const auto text = n.value<std::string>();
        if (!text) Fail(w + ": " + key + " must be a text");
        r.*M = *text;
    };
}

template <auto M>
ControlKey Colour(const char* key)
{
    return [key](UIDbControl& r, const toml::node& n, const std::string& w) {
        // Reading the channels as uint32_t already rules out negative values, so just the upper
        // bound is left to test.
        const std::vector<uint32_t> v = Wholes<uint32_t>(n, w, key, 3);
        for (size_t i = 0; i < 3; ++i) {
            if (v[i] > 255) Fail(w + ": " + key + " values lie from 0 to 255");
            (r.*M)[i] = v[i];
        }
    };
}

// Texture rectangles are written [left, top, right, bottom] and stored
// left, right, top, bottom.
template <auto M>
ControlKey TextureRect(const char* key)
{
    return [key](UIDbControl& r, const toml::node& n, const std::string& w) {
        // The two middle entries swap places: [10, 20, 42, 36] is stored as 10, 42, 20, 36.
        const std::vector<int32_t> v = Wholes<int32_t>(n, w, key, 4);
        (r.*M)[0] = v[0], (r.*M)[1] = v[2], (r.*M)[2] = v[1], (r.*M)[3] = v[3];
    };
}

// The map is built on the first call and shared afterwards, so the returned reference stays valid.
// The text passed to Int or Text appears in messages and has to repeat the map key by hand. `at`
// and the single edges write the same fields; toml::table hands out its keys in sorted order, so
// `at` is applied before bottom, left, right and top, and a single edge overrides its part of `at`
// wherever it stands in the file.
const std::map<std::string, FormKey>& FormKeys()
{
    using F = UIDbDataForms;
    static const std::map<std::string, FormKey> keys = {
        {"id", Int<F, &F::mFormId>("id")},
        {"controls", Int<F, &F::mControlCount>("controls")},
        {"groups", Int<F, &F::mGroupCount>("groups")},
        {"music", Text<F, &F::mMusic>("music")},
        {"designed", [](F& r, const toml::node& n, const std::string& w) {
             const std::vector<uint32_t> v = Wholes<uint32_t>(n, w, "designed", 2);
             r.mDesignedWidth = v[0], r.mDesignedHeight = v[1];
         }},
        {"at", [](F& r, const toml::node& n, const std::string& w) { At(r, n, w); }},
        {"left", [](F& r, const toml::node& n, const std::string& w) { Edge(n, w, "left", r.mLeftType, r.mLayoutLeft); }},
        {"right", [](F& r, const toml::node& n, const std::string& w) { Edge(n, w, "right", r.mRightType, r.mLayoutRight); }},
        {"top", [](F& r, const toml::node& n, const std::string& w) { Edge(n, w, "top", r.mTopType, r.mLayoutTop); }},
        {"bottom",
         [](F& r, const toml::node& n, const std::string& w) { Edge(n, w, "bottom", r.mBottomType, r.mLayoutBottom); }},
        {"help_delay", Int<F, &F::mHelpDelay>("help_delay")},
        {"default_control", Int<F, &F::mDefaultControl>("default_control")},
        {"open_transition", Int<F, &F::mOpenTransition>("open_transition")},
        {"close_transition", Int<F, &F::mCloseTransition>("close_transition")},
        {"transition_ms", Int<F, &F::mTransitionDuration>("transition_ms")},
        {"open_sound", Int<F, &F::mOpenSound>("open_sound")},
        {"close_sound", Int<F, &F::mCloseSound>("close_sound")},
        {"tab_start", Int<F, &F::mTabStart>("tab_start")},
        {"new_on_open", Int<F, &F::mCreateNewForm>("new_on_open")},
        {"tabbing", Int<F, &F::mTabbing>("tabbing")},
        {"tooltips", Int<F, &F::mUseToolTips>("tooltips")},
        {"exclusive", Int<F, &F::mExclusiveCoordinates>("exclusive")},
    };
    return keys;
}

// Some keys share a field: checked and password both set mStartChecked, list_always_dirty and
// multi_line both set mListBoxAlwaysDirty, and number sets the mStringBegin that strings sets too.
// When a table holds both, the later one in sorted order wins: with number = 7 and strings = [100,
// 105], mStringBegin ends as 100. With number alone, mStringEnd keeps its default.
const std::map<std::string, ControlKey>& ControlKeys()
{
    using C = UIDbControl;
    static const std::map<std::string, ControlKey> keys = {
        {"name", Text<C, &C::mName>("name")},
        {"normal", Text<C, &C::mNormalFile>("normal")},
        {"pressed", Text<C, &C::mPressedFile>("pressed")},
        {"focused", Text<C, &C::mFocusedFile>("focused")},
        {"second_normal", Text<C, &C::mSecondNormalFile>("second_normal")},
        {"second_pressed", Text<C, &C::mSecondPressedFile>("second_pressed")},
        {"background_opacity", Float<C, &C::mBackgroundOpacity>("background_opacity")},
        {"text_box_opacity", Float<C, &C::mTextBoxOpacity>("text_box_opacity")},
        {"scroll_bar_opacity", Float<C, &C::mScrollBarBgOpacity>("scroll_bar_opacity")},
        {"at", [](C& r, const toml::node& n, const std::string& w) { At(r, n, w); }},
        {"left", [](C& r, const toml::node& n, const std::string& w) { Edge(n, w, "left", r.mLeftType, r.mLayoutLeft); }},
        {"right", [](C& r, const toml::node& n, const std::string& w) { Edge(n, w, "right", r.mRightType, r.mLayoutRight); }},
        {"top", [](C& r, const toml::node& n, const std::string& w) { Edge(n, w, "top", r.mTopType, r.mLayoutTop); }},
        {"bottom",
         [](C& r, const toml::node& n, const std::string& w) { Edge(n, w, "bottom", r.mBottomType, r.mLayoutBottom); }},
        {"yaw", Float<C, &C::mYaw>("yaw")},
        {"id", Int<C, &C::mID>("id")},
        {"form", Int<C, &C::mFormID>("form")},
        {"group", Int<C, &C::mGroup>("group")},
        {"kind", Int<C, &C::mKind>("kind")},
        {"list_height", Int<C, &C::mComboListMaxHeight>("list_height")},
        {"index", Int<C, &C::mFormIndex>("index")},
        {"border", [](C& r, const toml::node& n, const std::string& w) {
             const std::vector<int32_t> v = Wholes<int32_t>(n, w, "border", 2);
             r.mWidthBorder = v[0], r.mHeightBorder = v[1];
         }},
        {"background_colour", Colour<&C::mBackground>("background_colour")},
        {"strings", [](C& r, const toml::node& n, const std::string& w) {
             const std::vector<int32_t> v = Wholes<int32_t>(n, w, "strings", 2);
             r.mStringBegin = v[0], r.mStringEnd = v[1];
         }},
        {"number", Int<C, &C::mStringBegin>("number")},
        {"font", Int<C, &C::mFontIndex>("font")},
        {"text_colour", Colour<&C::mTextForeground>("text_colour")},
        {"alignment", Int<C, &C::mTextAlignment>("alignment")},
        {"normal_rect", TextureRect<&C::mNormalRect>("normal_rect")},
        {"pressed_rect", TextureRect<&C::mPressedRect>("pressed_rect")},
        {"focused_rect", TextureRect<&C::mFocusedRect>("focused_rect")},
        {"second_normal_rect", TextureRect<&C::mSecondNormalRect>("second_normal_rect")},
        {"second_pressed_rect", TextureRect<&C::mSecondPressedRect>("second_pressed_rect")},
        {"max_chars", Int<C, &C::mMaxChars>("max_chars")},
        {"selected_colour", Colour<&C::mSelected>("selected_colour")},
        {"start_selection", Int<C, &C::mStartSelection>("start_selection")},
        {"focused_colour", Colour<&C::mFocusedLine>("focused_colour")},
        {"range", [](C& r, const toml::node& n, const std::string& w) {
             // The order is start, end, current, so [0, 100, 50] puts 50 in mCurrentRange.
             const std::vector<int32_t> v = Wholes<int32_t>(n, w, "range", 3);
             r.mStartRange = v[0], r.mEndRange = v[1], r.mCurrentRange = v[2];
         }},
        {"page", Int<C, &C::mPageSize>("page")},
        {"help", Int<C, &C::mBasicHelp>("help")},
        {"advanced_help", Int<C, &C::mAdvancedHelp>("advanced_help")},
        {"blink_ms", Int<C, &C::mBlinkPeriod>("blink_ms")},
        {"graphic_object", Int<C, &C::mGraphicObject>("graphic_object")},
        {"parser", Int<C, &C::mParserType>("parser")},
        {"mouse_over_effect", Int<C, &C::mMouseOverEffect>("mouse_over_effect")},
        {"background", Int<C, &C::mBackgroundID>("background")},
        {"list_background", Int<C, &C::mListBoxBackground>("list_background")},
        {"down_sound", Int<C, &C::mPrimarySound>("down_sound")},
        {"up_sound", Int<C, &C::mSecondarySound>("up_sound")},
        {"max_font_height", Int<C, &C::mMaxFontHeight>("max_font_height")},
        {"visible", Int<C, &C::mVisible>("visible")},
        {"checked", Int<C, &C::mStartChecked>("checked")},
        {"password", Int<C, &C::mStartChecked>("password")},
        {"list_always_dirty", Int<C, &C::mListBoxAlwaysDirty>("list_always_dirty")},
        {"multi_line", Int<C, &C::mListBoxAlwaysDirty>("multi_line")},
        {"sort", Int<C, &C::mSortListBox>("sort")},
        {"normal_alpha", Int<C, &C::mNormalHasAlpha>("normal_alpha")},
        {"pressed_alpha", Int<C, &C::mPressedHasAlpha>("pressed_alpha")},
        {"focused_alpha", Int<C, &C::mFocusedHasAlpha>("focused_alpha")},
        {"second_normal_alpha", Int<C, &C::mSecondNormalHasAlpha>("second_normal_alpha")},
        {"second_pressed_alpha", Int<C, &C::mSecondPressedHasAlpha>("second_pressed_alpha")},
        {"always_dirty", Int<C, &C::mAlwaysDirty>("always_dirty")},
        {"fit_text", Int<C, &C::mFitRectToText>("fit_text")},
        {"scale", Int<C, &C::mScaleWithWindow>("scale")},
        {"no_transition", Int<C, &C::mNotAffectedByTransition>("no_transition")},
    };
    return keys;
}

using FontKey = std::function<void(UIFontRecord&, const toml::node&, const std::string&)>;
using BackgroundKey = std::function<void(UIBackgroundRecord&, const toml::node&, const std::string&)>;

// The key `position`, which fonts and backgrounds may carry, is missing from both maps on purpose
// of order: ReadPlaces takes it out before Apply sees the table.
const std::map<std::string, FontKey>& FontKeys()
{
    using F = UIFontRecord;
    static const std::map<std::string, FontKey> keys = {
        {"name", Text<F, &F::mName>("name")},
        {"face_string", Int<F, &F::mStringTableID>("face_string")},
        {"size", Int<F, &F::mSize>("size")},
        {"quality", Int<F, &F::mQuality>("quality")},
        {"bold", Int<F, &F::mBold>("bold")},
        {"italic", Int<F, &F::mItalic>("italic")},
        {"underline", Int<F, &F::mUnderline>("underline")},
        {"style16", Int<F, &F::mStyle16>("style16")},
        {"style8", Int<F, &F::mStyle8>("style8")},
    };
    return keys;
}

// A background keeps type and offset together in a UIEdge, while forms and controls have separate
// fields; this unpacks the pair for Edge.
void BackgroundEdge(const toml::node& n, const std::string& w, const char* key, UIEdge& edge)
{
    Edge(n, w, key, edge.mType, edge.mOffset);
}

// The Colour and TextureRect setters work on UIDbControl, so lists for backgrounds are unpacked
// here into named members. There is no `at` key, so backgrounds give their edges one by one.
const std::map<std::string, BackgroundKey>& BackgroundKeys()
{
    using B = UIBackgroundRecord;
    static const std::map<std::string, BackgroundKey> keys = {
        {"name", Text<B, &B::mName>("name")},
        {"texture", Text<B, &B::mTexture>("texture")},
        {"middle_texture", Text<B, &B::mMiddleTexture>("middle_texture")},
        {"right_texture", Text<B, &B::mRightTexture>("right_texture")},
        {"left", [](B& r, const toml::node& n, const std::string& w) { BackgroundEdge(n, w, "left", r.mLeft); }},
        {"top", [](B& r, const toml::node& n, const std::string& w) { BackgroundEdge(n, w, "top", r.mTop); }},
        {"right", [](B& r, const toml::node& n, const std::string& w) { BackgroundEdge(n, w, "right", r.mRight); }},
        {"bottom", [](B& r, const toml::node& n, const std::string& w) { BackgroundEdge(n, w, "bottom", r.mBottom); }},
        {"opacity", Float<B, &B::mOpacity>("opacity")},
        {"yaw", Float<B, &B::mYaw>("yaw")},
        {"scale", Float<B, &B::mScaleModifier>("scale")},
        {"id", Int<B, &B::mID>("id")},
        {"background", Int<B, &B::mBackgroundID>("background")},
        {"form", Int<B, &B::mFormID>("form")},
        {"texture_rect", [](B& r, const toml::node& n, const std::string& w) {
             // The members are named singly, so the written order needs no swap as in TextureRect:
             // [0, 0, 64, 32] gives right 64 and bottom 32.
             const std::vector<int32_t> v = Wholes<int32_t>(n, w, "texture_rect", 4);
             r.mTextureLeft = v[0], r.mTextureTop = v[1], r.mTextureRight = v[2], r.mTextureBottom = v[3];
         }},
        {"kind", Int<B, &B::mType>("kind")},
        {"grid", [](B& r, const toml::node& n, const std::string& w) {
             const std::vector<int32_t> v = Wholes<int32_t>(n, w, "grid", 2);
             r.mColumns = v[0], r.mRows = v[1];
         }},
        {"priority", Int<B, &B::mDrawPriority>("priority")},
        {"colour", [](B& r, const toml::node& n, const std::string& w) {
             const std::vector<int32_t> v = Wholes<int32_t>(n, w, "colour", 3);
             r.mRed = v[0], r.mGreen = v[1], r.mBlue = v[2];
         }},
        {"string", Int<B, &B::mStringTableID>("string")},
        {"visible", Int<B, &B::mVisible>("visible")},
        {"alpha", Int<B, &B::mHasAlpha>("alpha")},
        {"no_transition", Int<B, &B::mNotAffectedByTransition>("no_transition")},
        {"middle_rect", [](B& r, const toml::node& n, const std::string& w) {
             const std::vector<int32_t> v = Wholes<int32_t>(n, w, "middle_rect", 4);
             r.mMiddleLeft = v[0], r.mMiddleTop = v[1], r.mMiddleRight = v[2], r.mMiddleBottom = v[3];
         }},
        {"middle_alpha", Int<B, &B::mMiddleHasAlpha>("middle_alpha")},
        {"right_alpha", Int<B, &B::mRightHasAlpha>("right_alpha")},
        {"graphic_object", Int<B, &B::mGraphicObject>("graphic_object")},
        {"border", [](B& r, const toml::node& n, const std::string& w) {
             const std::vector<uint32_t> v = Wholes<uint32_t>(n, w, "border", 2);
             r.mWidthBorder = v[0], r.mHeightBorder = v[1];
         }},
        {"tile_mode", Int<B, &B::mGenericBackType>("tile_mode")},
        {"nine_piece", Int<B, &B::mAttribute1>("nine_piece")},
        {"corners", Int<B, &B::mAttribute2>("corners")},
        {"sides", Int<B, &B::mAttribute3>("sides")},
    };
    return keys;
}

// Looking up an absent key gives an empty view whose as_array() is null, so a missing list and a
// value of another type fail alike. The result points into document, which has to outlive it.
const toml::array& List(const toml::table& document, const char* key, const std::string& file)
{
    const toml::array* array = document[key].as_array();
    if (array == nullptr) Fail(file + ": needs a list [[" + std::string(key) + "]]");
    return *array;
}

// Tries the map first and offers just the leftover keys to `other`, which returns true when it has
// dealt with one. A key that neither takes is an error, so a misspelt key stops the read instead
// of silently leaving a default. Since keys come in sorted order, a setter can't count on a field
// that a later key fills.
template <class R, class K>
void Apply(R& record, const toml::table& table, const K& keys, const std::string& file,
           const std::function<bool(const std::string&, const toml::node&)>& other = nullptr)
{
    for (const auto& [key, node] : table) {
        const std::string name(key.str());
        const auto found = keys.find(name);
        if (found != keys.end()) {
            found->second(record, node, Where(file, node));
        } else if (!other || !other(name, node)) {
            Fail(Where(file, node) + ": unknown key '" + name + "'");
        }
    }
}

} // namespace

// For callers that want no events: they are read and checked just the same, then dropped.
bool UIReadFormSources(const std::string& file, std::vector<UIDbDataForms>& forms, std::string& error)
{
    std::vector<UIEventRecord> events;
    return UIReadFormSources(file, forms, events, error);
}

// Appends a record for each [[form]], and its events to the end of `events`. On failure both
// vectors keep what was appended before the fault, so the caller must treat them as incomplete.
bool UIReadFormSources(const std::string& file, std::vector<UIDbDataForms>& forms, std::vector<UIEventRecord>& events,
                       std::string& error)
{
    try {
        const toml::table document = Parse(file);
        for (const toml::node& node : List(document, "form", file)) {
            const toml::table* table = node.as_table();
            if (table == nullptr) Fail(Where(file, node) + ": a form is a table");
            UIDbDataForms form;
            // Set before Apply, so a form that leaves these keys out gets -1 while a written value
            // replaces it.
            form.mOpenSound = -1, form.mCloseSound = -1, form.mTabStart = -1;
            // Events wait here because the key `events` sorts before `id`: when the lambda runs,
            // form.mFormId hasn't been read yet.
            std::vector<UIEventRecord> own;
            Apply(form, *table, FormKeys(), file, [&](const std::string& key, const toml::node& value) {
                if (key != "events") return false;
                const toml::array* array = value.as_array();
                if (array == nullptr) Fail(Where(file, value) + ": events is a list of {id, code}");
                for (const toml::node& e : *array) {
                    const toml::table* t = e.as_table();
                    if (t == nullptr || !t->contains("id") || !t->contains("code"))
                        Fail(Where(file, e) + ": a form event is {id = ..., code = ...}");
                    UIEventRecord record;
                    record.mEventID = Whole<int32_t>(*t->get("id"), Where(file, e), "id");
                    record.mKind = Whole<uint32_t>(*t->get("code"), Where(file, e), "code");
                    own.push_back(record);
                }
                return true;
            });
            // A form's events are owned by its mFormId, whereas a control's events carry the
            // control's index. mOwner therefore can't be interpreted without knowing which reader
            // made the record.
            for (UIEventRecord& e : own) e.mOwner = form.mFormId;
            events.insert(events.end(), own.begin(), own.end());
            std::string reason;
            // The record is encoded and decoded again purely as a check; what is kept is `form`,
            // not the bytes or the decoded copy.
            const std::vector<uint8_t> bytes = form.Encode();
            UIDbDataForms check;
            // The test for empty bytes comes first, so Decode is not called on the data of an
            // empty vector. Decode supplies the reason for other refusals.
            if (bytes.empty() || !check.Decode(bytes.data(), reason))
                Fail(Where(file, node) + ": " + (bytes.empty() ? std::string("music name too long") : reason));
            forms.push_back(form);
        }
    } catch (const SourceFault& fault) {
        error = fault.text;
        return false;
    }
    return true;
}

// Works in three steps: note the forms that scale, read the controls, then link the menus. Indexes
// count from the start of the caller's vector, which may already hold controls from earlier calls.
// Reordering or removing controls afterwards would make mOwner and mRightClickMenu point at the
// wrong ones.
bool UIReadControlSources(const std::string& file, std::vector<UIDbControl>& controls,
                          std::vector<UIEventRecord>& events, std::string& error)
{
    try {
        const toml::table document = Parse(file);
        const toml::array& list = List(document, "control", file);
        // Forms whose controls grow with the window: a control placed by
        // `at` is given in the form's designed size and kept as fractions of
        // the window, so the panels keep their places at every resolution.
        std::map<int32_t, std::pair<float, float>> scaled;
        if (const toml::node* forms = document.get("scaled_forms")) {
            const toml::array* array = forms->as_array();
            if (array == nullptr) Fail(file + ": scaled_forms is a list of {form, designed}");
            for (const toml::node& e : *array) {
                const toml::table* t = e.as_table();
                if (t == nullptr || !t->contains("form") || !t->contains("designed"))
                    Fail(Where(file, e) + ": a scaled form is {form = ..., designed = [width, height]}");
                const std::vector<uint32_t> size = Wholes<uint32_t>(*t->get("designed"), Where(file, e), "designed", 2);
                // Width and height are used as divisors further down, so neither may be 0.
                if (size[0] == 0 || size[1] == 0) Fail(Where(file, e) + ": a scaled form's designed size is not empty");
                // A form listed twice keeps the size from its later entry.
                scaled[Whole<int32_t>(*t->get("form"), Where(file, e), "form")] = {static_cast<float>(size[0]),
                                                                                  static_cast<float>(size[1])};
            }
        }
        // Menus name other records by their names; they are resolved once
        // every record has its place.
        std::map<std::string, uint32_t> positions;
        // The pointers lead into document, which is const and lives to the end of the try block.
        std::vector<std::pair<size_t, const toml::node*>> menus;
        for (const toml::node& node : list) {
            const toml::table* table = node.as_table();
            if (table == nullptr) Fail(Where(file, node) + ": a control is a table");
            UIDbControl control;
            // This is the index the control gets when it is pushed at the end of the loop body;
            // nothing else may be added to controls in between.
            const uint32_t position = static_cast<uint32_t>(controls.size());
            Apply(control, *table, ControlKeys(), file, [&](const std::string& key, const toml::node& value) {
                if (key == "menu") {
                    // The name may belong to a control further down the file, so the node is just
                    // noted. `control` is a local that is copied into the vector later, hence a
                    // position and not a pointer.
                    menus.emplace_back(position, &value);
                    return true;
                }
                if (key != "events") return false;
                const toml::array* array = value.as_array();
                if (array == nullptr) Fail(Where(file, value) + ": events is a list of {id, trigger}");
                for (const toml::node& e : *array) {
                    const toml::table* t = e.as_table();
                    if (t == nullptr || !t->contains("id") || !t->contains("trigger"))
                        Fail(Where(file, e) + ": an event is {id = ..., trigger = ...}");
                    UIEventRecord record;
                    record.mEventID = Whole<int32_t>(*t->get("id"), Where(file, e), "id");
                    record.mKind = Whole<uint32_t>(*t->get("trigger"), Where(file, e), "trigger");
                    record.mOwner = position;
                    events.push_back(record);
                }
                return true;
            });
            // The test looks at the edge types, not at the key used, so four single edges of types
            // 0, 0, 5, 5 scale as well. It needs mFormID and the layout, so it has to follow
            // Apply.
            if (const auto form = scaled.find(control.mFormID); form != scaled.end() && control.mLeftType == 0 &&
                control.mTopType == 0 && control.mRightType == 5 && control.mBottomType == 5) {
                const auto [width, height] = form->second;
                // The far edges come first because they need left and top still in designed units.
                // With designed = [800, 600] and at = [200, 150, 400, 300], right becomes (200 +
                // 400) / 800 = 0.75 and bottom (150 + 300) / 600 = 0.75; then left and top become
                // 0.25. Right and bottom thus turn from sizes into edge positions.
                control.mLayoutRight = (control.mLayoutLeft + control.mLayoutRight) / width;
                control.mLayoutBottom = (control.mLayoutTop + control.mLayoutBottom) / height;
                control.mLayoutLeft /= width;
                control.mLayoutTop /= height;
                // The types have to change along with the values: 0.75 left under type 5 would be
                // read as a size of less than one unit.
                control.mLeftType = control.mTopType = control.mRightType = control.mBottomType = 4;
            }
            // Encoding serves as a length test here; the bytes are dropped.
            if (control.Encode().empty()) Fail(Where(file, node) + ": a name or file name is too long");
            // Any number of controls may go unnamed. For a repeated name, emplace keeps the first
            // entry and returns false.
            if (!control.mName.empty() && !positions.emplace(control.mName, position).second)
                Fail(Where(file, node) + ": a second control named '" + control.mName + "'");
            controls.push_back(control);
        }
        for (const auto& [position, node] : menus) {
            const auto name = node->value<std::string>();
            // A menu value that isn't a string takes the same path as an unknown name. `positions`
            // starts empty in each call, so controls read from another file can't be named.
            const auto found = name ? positions.find(*name) : positions.end();
            if (found == positions.end()) Fail(Where(file, *node) + ": menu names no control of this file");
            controls[position].mRightClickMenu = found->second;
        }
    } catch (const SourceFault& fault) {
        error = fault.text;
        return false;
    }
    return true;
}

namespace {
// Records at their places in the list. A record the program looks up by its
// number may say where it lies (position = N); the places before it that no
// record takes get `free`.
template <class R, class K>
bool ReadPlaces(const std::string& file, const char* list, const K& keys, std::vector<R>& out,
                const std::function<bool(const R&)>& fits, const R& free, std::string& error)
{
    try {
        const toml::table document = Parse(file);
        for (const toml::node& node : List(document, list, file)) {
            const toml::table* table = node.as_table();
            if (table == nullptr) Fail(Where(file, node) + ": a " + std::string(list) + " is a table");
            // Apply has no setter for `position` and would refuse it, so the key is erased from a
            // copy; document itself is const.
            toml::table own = *table;
            // Without a position, the record takes the place right after the last one.
            size_t place = out.size();
            if (const toml::node* position = table->get("position")) {
                place = Whole<uint32_t>(*position, Where(file, node), "position");
                // Places can only move forward. With three records read, position = 2 is refused,
                // while position = 6 leaves places 3, 4 and 5 to be filled with `free`.
                if (place < out.size())
                    Fail(Where(file, node) + ": position " + std::to_string(place) + " is taken by an earlier " + list);
                // This bounds the padding, so a mistyped position can't fill the vector with
                // millions of records.
                if (place > 4095) Fail(Where(file, node) + ": position past 4095");
                own.erase("position");
            }
            R record;
            Apply(record, own, keys, file);
            // Tested before the padding loop, so a refused record leaves no filler of its own
            // behind.
            if (!fits(record)) Fail(Where(file, node) + ": a name or texture name is too long");
            while (out.size() < place) out.push_back(free);
            // Once padded, out.size() equals place, so the push lands at exactly that index.
            out.push_back(record);
        }
    } catch (const SourceFault& fault) {
        error = fault.text;
        return false;
    }
    return true;
}
} // namespace

// The encoder doubles as the length test: an empty result makes ReadPlaces refuse the record. Gaps
// are filled with a default UIFontRecord.
bool UIReadFontSources(const std::string& file, std::vector<UIFontRecord>& fonts, std::string& error)
{
    return ReadPlaces<UIFontRecord>(file, "font", FontKeys(), fonts,
                                    [](const UIFontRecord& r) { return !UIEncodeFontRecord(r).empty(); },
                                    UIFontRecord{}, error);
}

bool UIReadBackgroundSources(const std::string& file, std::vector<UIBackgroundRecord>& backgrounds, std::string& error)
{
    // Fills the gaps between placed backgrounds; it differs from a default record in mFormID
    // alone.
    UIBackgroundRecord unowned;
    unowned.mFormID = 1;
    return ReadPlaces<UIBackgroundRecord>(
        file, "background", BackgroundKeys(), backgrounds,
        [](const UIBackgroundRecord& r) { return !UIEncodeBackgroundRecord(r).empty(); }, unowned, error);
}

// For each [[texture]] it checks the keys, paints the pixels row by row and stores the encoded
// bytes in `files` under the name plus .tga. An entry already there under that name is replaced,
// and nothing is written to disk here. On failure, textures finished earlier stay in the map.
bool UIBuildArt(const std::string& file, std::map<std::string, std::vector<uint8_t>>& files, std::string& error)
{
    try {
        const toml::table document = Parse(file);
        for (const toml::node& node : List(document, "texture", file)) {
            const toml::table* t = node.as_table();
            const std::string where = Where(file, node);
            if (t == nullptr) Fail(where + ": a texture is a table");
            const auto name = (*t)["name"].value<std::string>();
            if (!name || name->empty()) Fail(where + ": a texture needs a name");
            const toml::node* size = t->get("size");
            if (size == nullptr) Fail(where + ": a texture needs size = [width, height]");
            const std::vector<uint32_t> wh = Wholes<uint32_t>(*size, where, "size", 2);
            // The upper limit holds one picture to 2048 * 2048 = 4194304 pixels.
            if (wh[0] == 0 || wh[1] == 0 || wh[0] > 2048 || wh[1] > 2048) Fail(where + ": sizes lie from 1 to 2048");
            // Colours are written [red, green, blue, alpha] and packed with alpha in the highest
            // byte: [255, 128, 0, 255] becomes 0xFFFF8000. The limit of 255 keeps a channel from
            // spilling into its neighbour.
            auto colour = [&](const char* key, uint32_t fallback) -> uint32_t {
                const toml::node* n = t->get(key);
                if (n == nullptr) return fallback;
                const std::vector<uint32_t> v = Wholes<uint32_t>(*n, where, key, 4);
                for (uint32_t c : v)
                    if (c > 255) Fail(where + ": " + key + " values lie from 0 to 255");
                return (v[3] << 24) | (v[0] << 16) | (v[1] << 8) | v[2];
            };
            // top is settled first because the other colours fall back to it; a texture that gives
            // just top comes out in one flat colour.
            const uint32_t top = colour("top", 0xFF808080u), bottom = colour("bottom", top);
            const uint32_t frame = colour("frame", top);
            // Without this key the width is 0, no pixel counts as edge, and the frame colour goes
            // unused.
            const uint32_t border = t->get("border") ? Whole<uint32_t>(*t->get("border"), where, "border") : 0;
            // A second blend across, halfway to the right colour at the right edge.
            const bool across = t->get("right") != nullptr;
            const uint32_t right = colour("right", top);
            // The outline: the whole rectangle, the triangle above its
            // falling diagonal (corner ornaments), the diamond inside it
            // (side ornaments) or an arrow head pointing up or down (sort
            // marks); outside it the picture is clear.
            std::string shape = "rect";
            if (const toml::node* n = t->get("shape")) {
                const auto text = n->value<std::string>();
                if (!text || (*text != "rect" && *text != "triangle" && *text != "diamond" && *text != "up" &&
                              *text != "down"))
                    Fail(where + ": shape is \"rect\", \"triangle\", \"diamond\", \"up\" or \"down\"");
                shape = *text;
            }
            auto inside = [&](uint32_t x, uint32_t y) {
                // Pixel centres are scaled to the range 0 to 1, so one formula serves any size. In
                // a 4 x 4 picture, pixel (3, 0) has u = 0.875 and v = 0.125; the sum is exactly 1,
                // so it belongs to the triangle, while (3, 1) with a sum of 1.25 doesn't.
                const double u = (double(x) + 0.5) / double(wh[0]), v = (double(y) + 0.5) / double(wh[1]);
                if (shape == "triangle") return u + v <= 1.0;
                if (shape == "diamond") return std::abs(u - 0.5) + std::abs(v - 0.5) <= 0.5;
                // v grows downward, so this arrow has its tip at the top middle and its base along
                // the bottom; the next shape is its mirror image.
                if (shape == "up") return v >= 2.0 * std::abs(u - 0.5);
                if (shape == "down") return v <= 1.0 - 2.0 * std::abs(u - 0.5);
                return true;
            };
            GEImage image(wh[0], wh[1], true);
            // Pixels start as 0, which means alpha 0; those outside the shape are skipped below
            // and stay clear.
            image.pixels.assign(size_t(wh[0]) * wh[1], 0);
            for (uint32_t y = 0; y < wh[1]; ++y) {
                // A vertical blend from the top colour to the bottom one.
                const double f = wh[1] > 1 ? double(y) / double(wh[1] - 1) : 0.0;
                uint32_t c = 0;
                // The four bytes are blended separately, alpha included. f runs from 0 in the
                // first row to 1 in the last, so both colours appear unmixed there; a picture one
                // row high uses top. Going from 0 to 255 over five rows, row 2 has f = 0.5 and
                // gets lround(127.5) = 128.
                for (int shift = 0; shift < 32; shift += 8) {
                    const double a = double((top >> shift) & 0xFF), b = double((bottom >> shift) & 0xFF);
                    c |= uint32_t(std::lround(a + (b - a) * f)) << shift;
                }
                for (uint32_t x = 0; x < wh[0]; ++x) {
                    if (!inside(x, y)) continue;
                    // The frame follows the rectangle and not the shape, so a triangle has none
                    // along its diagonal. With width 10 and border 2, columns 0, 1, 8 and 9 are
                    // edge.
                    const bool edge = x < border || y < border || x + border >= wh[0] || y + border >= wh[1];
                    uint32_t p = edge ? frame : c;
                    if (across && !edge) {
                        // g ends at 0.5, so the last column is an even mix: 100 in c and 200 in
                        // right give 150. A width of 1 uses 0 and so avoids dividing by 0.
                        const double g = wh[0] > 1 ? 0.5 * double(x) / double(wh[0] - 1) : 0.0;
                        uint32_t mixed = 0;
                        for (int shift = 0; shift < 32; shift += 8) {
                            const double a = double((c >> shift) & 0xFF), b = double((right >> shift) & 0xFF);
                            mixed |= uint32_t(std::lround(a + (b - a) * g)) << shift;
                        }
                        p = mixed;
                    }
                    image.pixels[size_t(y) * wh[0] + x] = p;
                }
            }
            std::vector<uint8_t> bytes;
            // EncodeTGA reports success as 0, so any other result is a failure.
            if (GEImageFile::EncodeTGA(image, bytes) != 0) Fail(where + ": the texture cannot be encoded");
            files[*name + ".tga"] = std::move(bytes);
        }
    } catch (const SourceFault& fault) {
        error = fault.text;
        return false;
    }
    return true;
}
