/*
 * Collects named tag points from a model tree and remembers where effects attach. Walk drops the
 * old results, then Visit descends the tree with the accumulated transformation and gathers
 * matches in scratch lists, which Walk sorts and turns into owned tag point objects. Separately,
 * Place searches each animation's model through FindTag and keeps at most one placement per
 * attachment and animation. The location and part queries pick a placement through Choose, so they
 * share one fallback, and before Place has run they have only their defaults to give.
 */
#include "halvenmoor/render/ZVModelTagWalk.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "corvane/graphics/GEModel.h"
#include "halvenmoor/units/RTSAnimatedParts.h"
#include "halvenmoor/units/RTSUnitDescriptor.h"

namespace {

// Indexed by tag kind, so the order must stay in step with the kind numbers. Because "attack"
// stands at 0 and 5, a tag named "attack_1" lands in both lists.
constexpr const char* kPrefixes[kzvTagKindCount] = {"attack", "damage_trail", "exhaust_trail", "2dexplosion",
                                                    "2dfire", "attack",       "impact",        "light",
                                                    "hpbar",  "water_ripple", "weapon_mount"};

// A model part's internal transformation at the frame (identity without
// frames).
GETransformation Internal(const GEModel& model, unsigned long frame)
{
    if (model.GetFrameCount() == 0) return GETransformation();
    // A frame past the end falls back to frame 0, not to the last one: with 10 frames, frame 12
    // reads frame 0. Parts of one tree may differ in frame count while the whole walk uses a
    // single number.
    return model.GetInternalTransform(frame < model.GetFrameCount() ? frame : 0);
}

bool EndsWithNoBurn(const std::string& name)
{
    static const std::string kEnd = "noburn";
    // Without this check the subtraction below would wrap for names shorter than six characters.
    if (name.size() < kEnd.size()) return false;
    // The cast to unsigned char matters: tolower is undefined for negative char values other than
    // EOF.
    for (size_t i = 0; i < kEnd.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(name[name.size() - kEnd.size() + i])) != kEnd[i]) return false;
    return true;
}

// The bytes of a tag point's name (case kept).
std::string TagName(const GEModel& model, unsigned long tag) { return std::string(static_cast<const char*>(model.GetTagPointName(tag))); }

// Uses the same frame fallback as Internal, so a tag point and its part's transformation come from
// the same frame.
GE3DPoint TagAt(const GEModel& model, unsigned long tag, unsigned long frame)
{
    if (model.GetFrameCount() == 0) return GE3DPoint(0, 0, 0);
    return model.GetTagPoint(tag, frame < model.GetFrameCount() ? frame : 0);
}

// The first model of the tree, depth first, with a tag of that name, and
// the tag's index.
GEModel* FindTag(GEModel& model, const std::string& name, uint32_t& tag, int depth)
{
    // A model's own tags are tried before its children's, and the whole name must match, case
    // included, unlike the prefix test in Visit.
    for (unsigned long t = 0; t < model.GetTagPointCount(); ++t)
        if (TagName(model, t) == name) {
            // Written only on success; the caller's value stays as it was when nothing is found.
            tag = uint32_t(t);
            return &model;
        }
    // Tested after the model's own tags, so a model at the depth limit is still searched but its
    // children are not.
    if (depth >= int(GEModel::kMaxSubModelDepth)) return nullptr;
    for (unsigned long i = 0; i < model.GetSubModelCount(); ++i)
        if (GEModel* child = model.GetSubModel(i))
            if (GEModel* found = FindTag(*child, name, tag, depth + 1)) return found;
    return nullptr;
}

} // namespace

const char* ZVTagKindPrefix(size_t kind) { return kind < kzvTagKindCount ? kPrefixes[kind] : nullptr; }

void ZVModelTagWalk::Clear()
{
    // The lists own their tag point objects, which are created with new in Walk.
    for (auto& list : mLists) RTSDestroyModelTagPoints(list);
    mHasList.fill(false);
    mPositions.fill(GE3DPoint(0, 0, 0));
    mNoBurnModels.clear();
}

void ZVModelTagWalk::Walk(GEModel& top, unsigned long frame)
{
    Clear();
    std::array<std::vector<Match>, kzvTagKindCount> found;
    const GETransformation t = Internal(top, frame);
    GE3DPoint origin;
    t.Apply(GE3DPoint(0, 0, 0), origin);
    // Done before Visit, which overwrites only the kinds it matches; the others keep the top's
    // origin.
    mPositions.fill(origin);
    // Starts from the identity because Visit applies the top's internal transformation itself;
    // passing t here would apply it twice.
    Visit(top, frame, GETransformation(), found, 0);
    for (size_t k = 0; k < kzvTagKindCount; ++k) {
        // Names compare by bytes, so "attack_10" sorts before "attack_2". Tags of different models
        // with equal name and index keep their walk order, thanks to the stable sort.
        std::stable_sort(found[k].begin(), found[k].end(), [](const Match& a, const Match& b) {
            const std::string an = TagName(*a.mModel, a.mTag), bn = TagName(*b.mModel, b.mTag);
            return an != bn ? an < bn : a.mTag < b.mTag;
        });
        for (const Match& m : found[k]) mLists[k].push_back(new RTSModelTagPoint(m.mModel, m.mTag));
    }
}

void ZVModelTagWalk::Visit(GEModel& model, unsigned long frame, const GETransformation& parent,
                           std::array<std::vector<Match>, kzvTagKindCount>& found, int depth)
{
    // The part's own transformation first, then its parents'.
    GETransformation t;
    // The result serves this part's tags and is handed to the children as their parent
    // transformation.
    parent.Apply(Internal(model, frame), t);
    if (EndsWithNoBurn(std::string(static_cast<const char*>(model.GetName())))) mNoBurnModels.push_back(&model);
    for (unsigned long i = 0; i < model.GetTagPointCount(); ++i) {
        const std::string name = TagName(model, i);
        for (size_t k = 0; k < kzvTagKindCount; ++k) {
            const std::string prefix = kPrefixes[k];
            // There is no early exit after a match, since one name may belong to two kinds. A name
            // shorter than the prefix simply compares unequal.
            if (name.compare(0, prefix.size(), prefix) != 0) continue;
            found[k].push_back(Match{&model, uint32_t(i)});
            mHasList[k] = true;
            // Each match overwrites the one before, which is why the position of the last tag met
            // remains, even though the list is sorted afterwards.
            t.Apply(TagAt(model, i, frame), mPositions[k]);
        }
    }
    // Model files bound the depth; a crafted one cannot recurse forever.
    if (depth >= int(GEModel::kMaxSubModelDepth)) return;
    for (unsigned long i = 0; i < model.GetSubModelCount(); ++i)
        if (GEModel* child = model.GetSubModel(i)) Visit(*child, frame, t, found, depth + 1);
}

void ZVAttachmentPlacements::Place(const RTSUnitDescriptor& descriptor, const std::array<GEModel*, 34>& models,
                                   const RTSModelParts* parts)
{
    // Destroys the earlier placements, so a pointer obtained from Choose must not be kept across
    // this call.
    mPlacements.clear();
    // Each attachment gets a map, empty or not, so attachment numbers index this vector directly.
    mPlacements.resize(descriptor.mEffectAttachments.size());
    for (size_t n = 0; n < descriptor.mEffectAttachments.size(); ++n) {
        const std::string tagName = std::string(static_cast<const char*>(descriptor.mEffectAttachments[n].mTagName));
        for (uint32_t a = 0; a < models.size(); ++a) {
            GEModel* model = models[a];
            // An animation sharing animation 0's model needs no entry: if that model has the tag,
            // Choose falls back to entry 0, the lowest key.
            if (model == nullptr || (a > 0 && model == models[0])) continue;
            uint32_t tag = 0;
            GEModel* carrier = FindTag(*model, tagName, tag, 0);
            if (carrier == nullptr || mPlacements[n].count(a) != 0) continue;
            Placement p;
            p.mTag = std::make_unique<RTSModelTagPoint>(carrier, tag);
            if (parts != nullptr) {
                // Compares model pointers, so only the part that itself holds the tag counts. A
                // tag on a child below a turret yields no part unless that child is listed too.
                auto indexIn = [carrier](const auto& list) -> int32_t {
                    for (size_t i = 0; i < list.size(); ++i)
                        if (list[i].mModel == carrier) return int32_t(i);
                    return -1;
                };
                // The lists are tried in a fixed order, so a model present in several is reported
                // as orbital before turret, and turret before wheel.
                if (const int32_t i = indexIn(parts->mOrbitals); i >= 0) {
                    p.mPartKind = kOrbital;
                    p.mPartIndex = uint32_t(i);
                } else if (const int32_t j = indexIn(parts->mTurrets); j >= 0) {
                    p.mPartKind = kTurret;
                    p.mPartIndex = uint32_t(j);
                } else if (const int32_t w = indexIn(parts->mWheels); w >= 0) {
                    p.mPartKind = kWheel;
                    p.mPartIndex = uint32_t(w);
                }
            }
            mPlacements[n].emplace(a, std::move(p));
        }
    }
}

const ZVAttachmentPlacements::Placement* ZVAttachmentPlacements::Choose(uint32_t attachment, uint32_t animation) const
{
    if (attachment >= mPlacements.size() || mPlacements[attachment].empty()) return nullptr;
    const auto& byAnimation = mPlacements[attachment];
    const auto it = byAnimation.find(animation);
    // The map is ordered, so the fallback is the lowest animation number: with placements for 2
    // and 5, a query for 7 gets the one for 2.
    return it != byAnimation.end() ? &it->second : &byAnimation.begin()->second;
}

GE3DPoint ZVAttachmentPlacements::GetAttachmentLocation(uint32_t attachment, uint32_t animation, unsigned long frame,
                                                        unsigned long next, float fraction, float scale,
                                                        const GETransformation& world) const
{
    const Placement* p = Choose(attachment, animation);
    if (p == nullptr) return world.GetPosition();
    GE3DPoint out;
    p->mTag->RTSGetInterpolatedTagPointWorldLocation(frame, next, fraction, scale, world, out);
    return out;
}

GE3DPoint ZVAttachmentPlacements::GetTransformedAttachmentLocation(uint32_t attachment, uint32_t animation,
                                                                   unsigned long frame, unsigned long next,
                                                                   float fraction, float scale,
                                                                   const GETransformation& local,
                                                                   const GETransformation& world) const
{
    const Placement* p = Choose(attachment, animation);
    if (p == nullptr) return world.GetPosition();
    GE3DPoint out;
    p->mTag->RTSGetInterpolatedTagPointWorldLocalLocation(frame, next, fraction, scale, local, world, out);
    return out;
}

// Takes the animation first, while Choose takes the attachment first. Both are uint32_t, so the
// compiler accepts swapped arguments without complaint.
void ZVAttachmentPlacements::GetAttachmentPart(uint32_t animation, uint32_t attachment, uint32_t& kind,
                                               uint32_t& index) const
{
    const Placement* p = Choose(attachment, animation);
    kind = p != nullptr ? p->mPartKind : kNoPart;
    index = p != nullptr ? p->mPartIndex : 0;
}
