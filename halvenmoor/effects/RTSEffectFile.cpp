// The ".edf" effect class file: magic "ESTR", a version (0 to 28) and the
// root's node record, whose child records nest inside it. Every version's
// node record is one walk over the field table below: each row names the
// versions that store it, so the 29 readers and the newest writer share one
// description of the layout.

#include <cmath>
#include <cstring>
#include <string>

#include "corvane/file/FSBasicFile.h"
#include "corvane/file/FSFile.h"
#include "halvenmoor/effects/RTSEffect.h"
#include "halvenmoor/effects/RTSEffectManager.h"
#include "halvenmoor/tables/ZVSavedGameChecks.h"

namespace {

// The low byte stands first in the file: 0x45 'E', 0x53 'S', 0x54 'T', 0x52 'R'.
constexpr uint32_t kEffectMagic = 0x52545345u; // "ESTR"
// ReadNode's result when a record outside the groups is cut short; a short record inside a group
// is skipped instead.
constexpr long kEndOfFile = 18;

// The kind fixes both the record's size in RecordSize and the type that the reader and the writer
// cast the member address to, so a new kind needs a case in all three.
enum class Kind : uint8_t {
    Text,      // a saved string
    Angles,    // three f32
    AnimInt,   // 5 x u32
    AnimFloat, // 4 x f32 and a u32 curve
    RandFloat, // 2 x f32
    RandInt,   // 2 x u32
    Color,     // 3 x f32
    F32,
    U32,
    U8,
    Byte,      // one byte with a conversion rule
    Children,  // the child count and the child records
};

// What an old converted byte turns into.
enum class Rule : uint8_t {
    None,
    Billboard, // mBillboardMode := 2 when set, else 0
    Blend,     // mBlendMode := 1 when set, else 0
    Geometry,  // mGeometryKind := 2 when set, else 0
    Spread,    // S: a full-turn spread for a node that is not an emitter
    Orient2,   // O2 and O1: the orientation mode of an emitter
    Orient1,
    Spare,     // read and not used
    Model,     // the model name with the placeholder rule
};

// One row of the table. mFrom and mTo are both inclusive. mAt returns an untyped address that is
// cast according to mKind, so the compiler cannot catch a row whose kind does not match its
// member.
struct Field {
    uint8_t mFrom;
    uint8_t mTo;
    Kind mKind;
    char mGroup; // 'A' to 'E' for the 20- and 8-byte records, 0 otherwise
    Rule mRule;
    void* (*mAt)(RTSEffect&);
    const char* mName;
};

// A lambda without captures converts to a plain function pointer, which lets a constant table
// reach the members of whatever node is passed in.
#define AT(member) [](RTSEffect& e) -> void* { return &e.member; }
// The address is null in these rows; their kinds, Byte and Children, work on the node itself and
// must not use it.
#define NOFIELD [](RTSEffect&) -> void* { return nullptr; }
// Rows that end here are the live ones: WriteNode picks its rows by mTo == kNew alone, so a field
// dropped from the format needs a fixed last version instead.
constexpr uint8_t kNew = RTSEffect::kNewestVersion;

// The node record of every version, in file order.
const Field kFields[] = {
    {0, kNew, Kind::Text, 0, Rule::None, AT(mTitle), "title"},
    {0, kNew, Kind::Text, 0, Rule::Model, AT(mModelName), "model name"},
    {11, kNew, Kind::Text, 0, Rule::None, AT(mSoundName), "sound name"},
    {0, kNew, Kind::Text, 0, Rule::None, AT(mTextureName), "texture name"},
    {0, kNew, Kind::Angles, 0, Rule::None, AT(mOrientation), "orientation"},
    {0, kNew, Kind::AnimInt, 'A', Rule::None, AT(mEmitInterval), "emission interval"},
    {0, kNew, Kind::AnimInt, 'A', Rule::None, AT(mEmitCount), "emission count"},
    {0, kNew, Kind::AnimFloat, 'B', Rule::None, AT(mOffsetX), "offset x"},
    {9, kNew, Kind::AnimFloat, 'B', Rule::None, AT(mOffsetY), "offset y"},
    {9, kNew, Kind::AnimFloat, 'B', Rule::None, AT(mOffsetZ), "offset z"},
    {0, kNew, Kind::AnimFloat, 'B', Rule::None, AT(mOffsetSpin), "offset spin"},
    {9, kNew, Kind::AnimFloat, 'B', Rule::None, AT(mSpin), "spin"},
    {0, kNew, Kind::AnimFloat, 'C', Rule::None, AT(mEmitSpeed), "emission speed"},
    {0, kNew, Kind::AnimFloat, 'C', Rule::None, AT(mSize), "size"},
    {0, kNew, Kind::AnimFloat, 'C', Rule::None, AT(mOpacity), "opacity"},
    {0, kNew, Kind::RandFloat, 'D', Rule::None, AT(mWindPush), "wind push"},
    {0, kNew, Kind::RandFloat, 'D', Rule::None, AT(mBounce), "bounce"},
    {8, kNew, Kind::RandFloat, 'D', Rule::None, AT(mShakeAmplitude), "shake amplitude"},
    {8, kNew, Kind::RandFloat, 'D', Rule::None, AT(mShakeRadius), "shake radius"},
    {0, kNew, Kind::RandFloat, 'D', Rule::None, AT(mDrag), "drag"},
    {0, kNew, Kind::RandFloat, 'D', Rule::None, AT(mGravity), "gravity"},
    {6, kNew, Kind::RandFloat, 'D', Rule::None, AT(mGroundHeight), "ground height"},
    {0, kNew, Kind::RandInt, 'E', Rule::None, AT(mStartDelay), "start delay"},
    {0, kNew, Kind::RandInt, 'E', Rule::None, AT(mLifetime), "lifetime"},
    {0, kNew, Kind::RandInt, 'E', Rule::None, AT(mFirstEmitDelay), "first emission delay"},
    {0, kNew, Kind::Color, 0, Rule::None, AT(mStartColor), "start colour"},
    {0, kNew, Kind::Color, 0, Rule::None, AT(mEndColor), "end colour"},
    {0, kNew, Kind::F32, 0, Rule::None, AT(mStartVariation), "start variation"},
    {0, kNew, Kind::F32, 0, Rule::None, AT(mEndVariation), "end variation"},
    {6, kNew, Kind::U32, 0, Rule::None, AT(mStartColorSource), "start colour source"},
    {6, kNew, Kind::U32, 0, Rule::None, AT(mEndColorSource), "end colour source"},
    {0, kNew, Kind::U32, 0, Rule::None, AT(mColorCurve), "colour curve"},
    {10, kNew, Kind::U8, 0, Rule::None, AT(mAnimateModel), "animate model"},
    {10, kNew, Kind::U8, 0, Rule::None, AT(mInterpolateFrames), "interpolate frames"},
    {10, kNew, Kind::U32, 0, Rule::None, AT(mFrameTime), "frame time"},
    {0, kNew, Kind::F32, 0, Rule::None, AT(mSpread), "spread"},
    {0, kNew, Kind::F32, 0, Rule::None, AT(mHealthThreshold), "health threshold"},
    {2, kNew, Kind::U32, 0, Rule::None, AT(mBlendMode), "blend mode"},
    {3, kNew, Kind::U32, 0, Rule::None, AT(mOrientationMode), "orientation mode"},
    {0, 2, Kind::Byte, 0, Rule::Billboard, NOFIELD, "billboard byte"},
    {0, kNew, Kind::U8, 0, Rule::None, AT(mHitsUnit), "hits unit"},
    {0, kNew, Kind::U8, 0, Rule::None, AT(mHitsGround), "hits ground"},
    {24, kNew, Kind::U8, 0, Rule::None, AT(mDepthWrite), "depth write"},
    {3, kNew, Kind::U8, 0, Rule::None, AT(mEmitOnImpact), "emit on impact"},
    {0, kNew, Kind::U8, 0, Rule::None, AT(mEmitter), "emitter"},
    {0, kNew, Kind::U8, 0, Rule::None, AT(mEndOnUnit), "end on unit"},
    {0, kNew, Kind::U8, 0, Rule::None, AT(mEndOnGround), "end on ground"},
    {28, kNew, Kind::U8, 0, Rule::None, AT(mAbsoluteSpin), "absolute spin"},
    {0, kNew, Kind::U8, 0, Rule::None, AT(mEndWithUnit), "end with unit"},
    {0, kNew, Kind::U8, 0, Rule::None, AT(mEndWhenHealed), "end when healed"},
    {0, 1, Kind::Byte, 0, Rule::Blend, NOFIELD, "blend byte"},
    {3, 16, Kind::Byte, 0, Rule::Billboard, NOFIELD, "billboard byte"},
    {17, kNew, Kind::U32, 0, Rule::None, AT(mBillboardMode), "billboard mode"},
    {1, 6, Kind::Byte, 0, Rule::Geometry, NOFIELD, "geometry byte"},
    {5, kNew, Kind::U8, 0, Rule::None, AT(mEndless), "endless"},
    {0, 2, Kind::Byte, 0, Rule::Spread, NOFIELD, "spread byte"},
    {0, 8, Kind::Byte, 0, Rule::Spare, NOFIELD, "spare byte"},
    {0, kNew, Kind::U8, 0, Rule::None, AT(mAttached), "attached"},
    {0, 1, Kind::Byte, 0, Rule::Spare, NOFIELD, "spare byte"},
    {4, kNew, Kind::U8, 0, Rule::None, AT(mDrawModel), "draw model"},
    {0, 2, Kind::Byte, 0, Rule::Orient2, NOFIELD, "orientation byte 2"},
    {0, 2, Kind::Byte, 0, Rule::Orient1, NOFIELD, "orientation byte 1"},
    {0, kNew, Kind::U8, 0, Rule::None, AT(mVisible), "visible"},
    {5, kNew, Kind::U8, 0, Rule::None, AT(mIgnoreUnitView), "ignore unit view"},
    {11, kNew, Kind::U8, 0, Rule::None, AT(mPlaySound), "play sound"},
    {6, kNew, Kind::U8, 0, Rule::None, AT(mFollowGround), "follow ground"},
    {7, kNew, Kind::U8, 0, Rule::None, AT(mAlwaysVisible), "always visible"},
    {7, kNew, Kind::U32, 0, Rule::None, AT(mGeometryKind), "geometry kind"},
    {13, kNew, Kind::U8, 0, Rule::None, AT(mLoopingSound), "looping sound"},
    {18, kNew, Kind::U8, 0, Rule::None, AT(mOptional), "optional"},
    {19, kNew, Kind::U32, 0, Rule::None, AT(mPlacement), "placement"},
    {20, kNew, Kind::U8, 0, Rule::None, AT(mDistanceDetail), "distance detail"},
    {21, kNew, Kind::U8, 0, Rule::None, AT(mMovingGeometry), "moving geometry"},
    {12, kNew, Kind::U8, 0, Rule::None, AT(mIgnoreView), "ignore view"},
    {12, kNew, Kind::U8, 0, Rule::None, AT(mAlwaysInView), "always in view"},
    {12, kNew, Kind::U32, 0, Rule::None, AT(mUpdateKind), "update kind"},
    {14, kNew, Kind::U8, 0, Rule::None, AT(mEmitUnseen), "emit unseen"},
    {0, kNew, Kind::Children, 0, Rule::None, NOFIELD, "children"},
    {15, kNew, Kind::U8, 0, Rule::None, AT(mCountsOnUnit), "counts on unit"},
    {16, kNew, Kind::U8, 0, Rule::None, AT(mReservedFlag), "reserved flag"},
    {22, kNew, Kind::U32, 0, Rule::None, AT(mDetailLevel), "detail level"},
    {23, kNew, Kind::U8, 0, Rule::None, AT(mDrawWhileSwitchedA), "draw while switched a"},
    {23, kNew, Kind::U8, 0, Rule::None, AT(mDrawWhileSwitchedB), "draw while switched b"},
    {25, kNew, Kind::U32, 0, Rule::None, AT(mPriority), "priority"},
    {25, kNew, Kind::U8, 0, Rule::None, AT(mTileLimit), "tile limit"},
    {25, kNew, Kind::U32, 0, Rule::None, AT(mCrowdThreshold), "crowd threshold"},
    {26, kNew, Kind::U8, 0, Rule::None, AT(mSetMarker), "set marker"},
    {27, kNew, Kind::U8, 0, Rule::None, AT(mDistanceScaledEmission), "distance scaled emission"},
};
#undef AT
#undef NOFIELD

// Bytes that a kind takes in the file. Text and Children give 0 because their length varies, and
// that 0 keeps WriteNode from writing a fixed block for them. The largest size, 20, is what the
// byte buffers in ReadNode and WriteNode hold.
size_t RecordSize(Kind kind)
{
    switch (kind) {
    case Kind::Angles:
    case Kind::Color: return 12;
    case Kind::AnimInt:
    case Kind::AnimFloat: return 20;
    case Kind::RandFloat:
    case Kind::RandInt: return 8;
    case Kind::F32:
    case Kind::U32: return 4;
    case Kind::U8:
    case Kind::Byte: return 1;
    default: return 0;
    }
}

// Puts the bytes together low byte first, whatever the byte order of the machine: 01 02 00 00
// gives 0x0201, or 513. The casts come before the shifts, so a top byte of 0x80 or more is not
// shifted as a signed int.
uint32_t GetU32(const unsigned char* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// Copies the bits and does not convert the number, so 00 00 80 3F gives 1.0. memcpy avoids reading
// a uint32_t through a float pointer, which the language leaves undefined.
float GetF32(const unsigned char* p)
{
    const uint32_t bits = GetU32(p);
    float f = 0.0f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// The inverse of GetU32: 513 becomes 01 02 00 00.
void PutU32(unsigned char* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

void PutF32(unsigned char* p, float f)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &f, 4);
    PutU32(p, bits);
}

// The stream's name: the text after the last separator up to the last dot.
UWideString BaseName(FSFile& file)
{
    std::string name = static_cast<const char*>(file.GetFile());
    // Both separators count, so "fx/smoke.big.edf" is cut to "smoke.big.edf" and then, at its last
    // dot, to "smoke.big".
    const size_t slash = name.find_last_of("\\/");
    if (slash != std::string::npos) name.erase(0, slash + 1);
    const size_t dot = name.find_last_of('.');
    // A dot in first place does not start an extension: ".edf" keeps its whole name and does not
    // become empty.
    if (dot != std::string::npos && dot != 0) name.erase(dot);
    return UWideString(name.c_str());
}

void SetIgnoreView(RTSEffect& node, uint8_t value)
{
    node.mIgnoreView = value;
    for (RTSEffect* child : node.mChildren) SetIgnoreView(*child, value);
}

} // namespace

// Reads the node records of one file (friend of the class and the cache).
struct RTSEffectReader {
    FSFile& mFile;
    // Null when the tree is loaded outside a cache. This decides how children are created, how a
    // failed one is thrown away and whether its first reference is dropped after linking.
    RTSEffectManager* mCache;
    uint32_t mVersion;
    // Runs through the whole recursion and numbers the nodes parent first: a root with children A
    // and B, where A has a child C, gives root 0, A 1, C 2 and B 3.
    uint32_t mCounter = 0;

    long ReadNode(RTSEffect& node, uint32_t depth);
    long ReadChildren(RTSEffect& node, uint32_t depth);
    static long WriteNode(FSFile& file, const RTSEffect& node);
};

// Reads the count and then each child with its whole subtree before linking it. A child that fails
// is thrown away here, since it is not linked to the node yet; siblings linked earlier stay with
// the node and the error goes up.
long RTSEffectReader::ReadChildren(RTSEffect& node, uint32_t depth)
{
    unsigned int count = 0;
    long result = mFile.Read(count);
    if (result != 0) return result;
    // A leaf ends here, so a node at the depth limit is still accepted as long as it has no
    // children. The size test below runs before any child is created and multiplies in 64 bits: a
    // count of 1000 needs at least 12000 bytes left, and a huge count cannot wrap round to a small
    // product.
    if (count == 0) return 0;
    // Every child record holds at least its three or four string counts.
    if (depth >= RTSEffect::kMaxDepth || uint64_t(count) * 12 > ZVBytesLeft(mFile)) return 9;
    for (unsigned i = 0; i < count; ++i) {
        RTSEffect* child = mCache != nullptr ? mCache->CreateEffect() : new RTSEffect();
        // Set before the record is read, because the child's own children copy it in turn; the
        // whole tree ends up with the root's name.
        child->mName = node.mName;
        result = ReadNode(*child, depth + 1);
        if (result != 0) {
            if (mCache != nullptr)
                mCache->DiscardTree(child);
            else
                child->Release();
            return result;
        }
        // The child's own subtree is complete at this point, so the attached update runs from the
        // leaves upwards.
        child->SetParent(&node);
        child->UpdateAttachedInChain();
        // The attached row stands before the children row in kFields, so node.mAttached already
        // holds the file's value when the version test below reads it.
        node.AddChild(child);
        // The oldest files: children of an attached node keep advancing
        // while out of view.
        if (mVersion <= 11 && node.mAttached) child->mAlwaysInView = 1;
        // The link holds the child now; a plain node drops its first one.
        if (mCache == nullptr) child->Dereference();
    }
    return 0;
}

// Walks the table in order and reads the rows that the file's version stores. The first error ends
// the walk and is returned, but the derived fields at the end are still worked out. Rows that the
// version lacks leave their members untouched, apart from those set here from older forms.
long RTSEffectReader::ReadNode(RTSEffect& node, uint32_t depth)
{
    node.mTreeIndex = mCounter++;
    node.mVersion = mVersion;
    // The row for this field starts at version 21; before that it is 0, whatever the defaults say.
    if (mVersion <= 20) node.mMovingGeometry = 0;
    // Held back until the walk is over, since their effect depends on the emitter flag and, for
    // the orientation pair, on each other.
    uint8_t spreadByte = 0, orient1 = 0, orient2 = 0;
    char skipping = 0;
    long result = 0;
    for (const Field& field : kFields) {
        // Both ends count. The billboard setting shows the use: version 2 reads it as a byte ahead
        // of the hit flags, version 16 as a byte further down, and version 17 as a u32.
        if (mVersion < field.mFrom || mVersion > field.mTo) continue;
        // A short read drops the remaining rows of its group, and the next group tries again:
        // after a cut emission interval the emission count is skipped and offset x, in group B, is
        // read. When the data is at its end and Read reports no error, the groups come up short
        // one after another until the start colour, which has no group, returns kEndOfFile.
        if (field.mGroup == 0 || field.mGroup != skipping) skipping = 0;
        if (skipping != 0) continue; // the rest of a group after a short read
        void* at = field.mAt(node);
        if (field.mKind == Kind::Text) {
            auto& text = *static_cast<UWideString*>(at);
            if ((result = text.Load(mFile)) != 0) break;
            // These versions have no draw model row, so the flag comes from the name: "rock" sets
            // it, while an empty name or the placeholder clears it and leaves the name empty.
            if (field.mRule == Rule::Model && mVersion <= 3) {
                node.mDrawModel = text.GetLength() != 0 && !(text == "Default_Plane");
                if (!node.mDrawModel) text = "";
            }
            continue;
        }
        // The rows after this one are stored behind the records of all descendants, so a failing
        // child leaves them unread.
        if (field.mKind == Kind::Children) {
            if ((result = ReadChildren(node, depth)) != 0) break;
            continue;
        }
        unsigned char bytes[20];
        const size_t size = RecordSize(field.mKind);
        unsigned long got = 0;
        result = mFile.Read(bytes, size, got);
        if (result != 0) break;
        // A cut record is not stored in part: the member keeps the value it had.
        if (got < size) {
            if (field.mGroup == 0) {
                result = kEndOfFile;
                break;
            }
            skipping = field.mGroup;
            continue;
        }
        // Every number of the file must be finite.
        if (field.mKind == Kind::Angles || field.mKind == Kind::AnimFloat || field.mKind == Kind::RandFloat ||
            field.mKind == Kind::Color || field.mKind == Kind::F32) {
            // The fifth word of an AnimFloat is a curve number and is left out of the check. The
            // other kinds that get here are floats throughout, such as 12 / 4 = 3 for a colour.
            const size_t floats = field.mKind == Kind::AnimFloat ? 4 : size / 4;
            bool finite = true;
            for (size_t i = 0; i < floats; ++i) finite = finite && std::isfinite(GetF32(bytes + 4 * i));
            if (!finite) {
                // One NaN or infinity ends the walk before the member is written.
                result = 9;
                break;
            }
        }
        // From here on a break leaves the switch and the walk goes on to the next row, unlike the
        // breaks above, which end the walk.
        switch (field.mKind) {
        case Kind::Angles:
            static_cast<GEOrientation*>(at)->SetYPR(GetF32(bytes), GetF32(bytes + 4), GetF32(bytes + 8));
            break;
        case Kind::AnimInt: {
            auto* p = static_cast<RTSEffectAnimatedInteger*>(at);
            *p = {GetU32(bytes), GetU32(bytes + 4), GetU32(bytes + 8), GetU32(bytes + 12), GetU32(bytes + 16)};
            break;
        }
        case Kind::AnimFloat: {
            auto* p = static_cast<RTSEffectAnimatedFloat*>(at);
            *p = {GetF32(bytes), GetF32(bytes + 4), GetF32(bytes + 8), GetF32(bytes + 12), GetU32(bytes + 16)};
            break;
        }
        case Kind::RandFloat: *static_cast<RTSEffectRandomFloat*>(at) = {GetF32(bytes), GetF32(bytes + 4)}; break;
        case Kind::RandInt: *static_cast<RTSEffectRandomInteger*>(at) = {GetU32(bytes), GetU32(bytes + 4)}; break;
        case Kind::Color: *static_cast<GEColor*>(at) = GEColor(GetF32(bytes), GetF32(bytes + 4), GetF32(bytes + 8)); break;
        case Kind::F32: *static_cast<float*>(at) = GetF32(bytes); break;
        case Kind::U32: *static_cast<uint32_t*>(at) = GetU32(bytes); break;
        // A nonzero byte of whatever value becomes 1, so a loaded flag is 0 or 1.
        case Kind::U8: *static_cast<uint8_t*>(at) = bytes[0] != 0; break;
        case Kind::Byte:
            // The address is null for these rows, so the rule picks the target. Spare falls to the
            // default: its byte is consumed to keep the file position right and then dropped.
            switch (field.mRule) {
            case Rule::Billboard: node.mBillboardMode = bytes[0] != 0 ? 2 : 0; break;
            case Rule::Blend: node.mBlendMode = bytes[0] != 0 ? 1 : 0; break;
            case Rule::Geometry: node.mGeometryKind = bytes[0] != 0 ? 2 : 0; break;
            case Rule::Spread: spreadByte = bytes[0]; break;
            case Rule::Orient2: orient2 = bytes[0]; break;
            case Rule::Orient1: orient1 = bytes[0]; break;
            default: break;
            }
            break;
        default: break;
        }
    }
    // The oldest files keep the orientation mode and a full-turn spread in
    // bytes of their own.
    if (mVersion <= 2) {
        // For an emitter the second byte wins: both set give mode 2, the first alone gives mode 1,
        // neither gives 0. Other nodes ignore the orientation bytes, and a set spread byte gives
        // them mSpread 1.0, which RTSEffectInstance::Initialize multiplies by two pi.
        if (node.mEmitter) {
            node.mOrientationMode = orient2 ? 2 : orient1 ? 1 : 0;
        } else {
            node.mOrientationMode = 0;
            if (spreadByte) node.mSpread = 1.0f;
        }
    }
    // A value beyond the limit is not cut down to it but becomes 0, which
    // RTSEffectInstance::Initialize takes as no crowd limit.
    if (node.mCrowdThreshold > RTSEffect::kMaxCrowdThreshold) node.mCrowdThreshold = 0;
    // RTSEffectInstance::Emit reads this to skip the turn by the class orientation. It is a
    // snapshot, so code that changes mOrientation later has to renew it.
    node.mNoOrientation = node.mOrientation.GetYaw() == 0.0f && node.mOrientation.GetPitch() == 0.0f &&
                          node.mOrientation.GetRoll() == 0.0f;
    return result;
}

// Writes one node and, nested inside it, its children, in the newest layout whatever version the
// node came from. Settings that old files kept in converted bytes need no row of their own here,
// since the reader has already moved them to their present fields.
long RTSEffectReader::WriteNode(FSFile& file, const RTSEffect& constNode)
{
    auto& node = const_cast<RTSEffect&>(constNode); // only read
    for (const Field& field : kFields) {
        if (field.mTo != kNew) continue;
        long result = 0;
        void* at = field.mAt(node);
        unsigned char bytes[20] = {};
        const size_t size = RecordSize(field.mKind);
        switch (field.mKind) {
        case Kind::Text: {
            const char* text = *static_cast<const UWideString*>(at);
            const unsigned int count = unsigned(std::strlen(text));
            unsigned long written = 0;
            // The count leaves out the terminator, and an empty string is stored as the count
            // alone.
            result = file.Write(count);
            if (result == 0 && count != 0) result = file.Write(text, count, written);
            break;
        }
        case Kind::Children: {
            // The count comes first and the records follow in list order, as ReadChildren expects
            // them. A failing child stops the loop.
            result = file.Write(static_cast<unsigned int>(node.mChildren.size()));
            for (size_t i = 0; result == 0 && i < node.mChildren.size(); ++i) result = WriteNode(file, *node.mChildren[i]);
            break;
        }
        case Kind::Angles: {
            const auto* o = static_cast<const GEOrientation*>(at);
            PutF32(bytes, o->GetYaw());
            PutF32(bytes + 4, o->GetPitch());
            PutF32(bytes + 8, o->GetRoll());
            break;
        }
        case Kind::AnimInt: {
            const auto* p = static_cast<const RTSEffectAnimatedInteger*>(at);
            // The reader fills this struct by position, while the members are named here. The two
            // orders have to agree, or a saved file loads with its values swapped; the same holds
            // for the other kinds with several parts.
            const uint32_t v[5] = {p->mStart, p->mEnd, p->mStartRange, p->mEndRange, p->mCurve};
            for (int i = 0; i < 5; ++i) PutU32(bytes + 4 * i, v[i]);
            break;
        }
        case Kind::AnimFloat: {
            const auto* p = static_cast<const RTSEffectAnimatedFloat*>(at);
            const float v[4] = {p->mStart, p->mEnd, p->mStartRange, p->mEndRange};
            for (int i = 0; i < 4; ++i) PutF32(bytes + 4 * i, v[i]);
            PutU32(bytes + 16, p->mCurve);
            break;
        }
        case Kind::RandFloat: {
            const auto* p = static_cast<const RTSEffectRandomFloat*>(at);
            PutF32(bytes, p->mBase);
            PutF32(bytes + 4, p->mRange);
            break;
        }
        case Kind::RandInt: {
            const auto* p = static_cast<const RTSEffectRandomInteger*>(at);
            PutU32(bytes, p->mBase);
            PutU32(bytes + 4, p->mRange);
            break;
        }
        case Kind::Color: {
            const auto* c = static_cast<const GEColor*>(at);
            PutF32(bytes, c->GetRed());
            PutF32(bytes + 4, c->GetGreen());
            PutF32(bytes + 8, c->GetBlue());
            break;
        }
        case Kind::F32: PutF32(bytes, *static_cast<const float*>(at)); break;
        case Kind::U32: PutU32(bytes, *static_cast<const uint32_t*>(at)); break;
        case Kind::U8: bytes[0] = *static_cast<const uint8_t*>(at) != 0; break;
        default: break;
        }
        // Text and Children have written themselves above and arrive here with size 0.
        if (result == 0 && size != 0) {
            unsigned long written = 0;
            result = file.Write(bytes, size, written);
        }
        if (result != 0) return result;
    }
    return 0;
}

long RTSEffect::Load(FSFile& file, RTSEffectManager* cache)
{
    // Members whose rows the file's version lacks keep what this leaves in them, so it must run
    // before the walk.
    SetDefaults();
    bool opened = false;
    long result = 0;
    if (!file.GetIsOpen()) {
        result = file.Open(1);
        // Remembers that the file was opened here; one that came in open is left open at the end.
        opened = result == 0;
    } else if (auto* basic = dynamic_cast<FSBasicFile*>(&file); basic != nullptr && (basic->GetFileAccess() & 1) == 0) {
        // An already open basic file needs access bit 1. Another kind of FSFile is not asked and
        // goes straight to the header.
        result = 9;
    }
    if (result == 0) {
        unsigned int magic = 0;
        // A failed read and a wrong magic give the same result, so the read's own error code is
        // not passed on.
        if (file.Read(magic) != 0 || magic != kEffectMagic) result = 9;
    }
    if (result == 0) {
        mName = BaseName(file);
        unsigned int version = 0;
        result = file.Read(version);
        // A newer file is refused before its records are read, because the table cannot describe
        // them; mVersion then stays as SetDefaults left it.
        if (result == 0 && version > kNewestVersion) result = 9;
        if (result == 0) {
            mVersion = version;
            RTSEffectReader reader{file, cache, version};
            result = reader.ReadNode(*this, 0);
        }
    }
    // Runs after a failed load too. It has to stay ahead of the next line, which reads
    // mTotalDuration, a value that no table row supplies.
    FinishLoad();
    // The ignore view row starts at version 12. For older files the root's total duration decides
    // for the whole tree: 6001 gives 1 and 6000 gives 0.
    if (result == 0 && mVersion < 12) SetIgnoreView(*this, mTotalDuration > 6000 ? 1 : 0);
    if (opened) {
        // An error from closing is reported when the load itself went well; otherwise the earlier
        // error stands.
        const long closed = file.Close();
        if (result == 0) result = closed;
    }
    return result;
}

// Neither opens nor closes the file, so the caller has to pass one that is ready for writing. The
// version written is the newest one: a tree loaded from a version 3 file is saved as a current
// file. The first failure skips the remaining steps.
long RTSEffect::Save(FSFile& file) const
{
    long result = file.Write(static_cast<unsigned int>(kEffectMagic));
    if (result == 0) result = file.Write(static_cast<unsigned int>(kNewestVersion));
    if (result == 0) result = RTSEffectReader::WriteNode(file, *this);
    return result;
}
