// Reordering a model's triangles for a small vertex cache and renumbering its
// vertices for memory locality, both searched with one genetic algorithm: a
// population seeded with the present and a greedy order, ranked by cost, the
// best tenth kept, the rest refilled with mutated copies of parents drawn
// towards the best. A tool step, never run by the game; with a fixed seed it
// gives the same result on every build.

#include <algorithm>
#include <cmath>
#include <numeric>

#include "corvane/graphics/GEModel.h"
#include "corvane/thread/TMTime.h"
#include "corvane/util/URandom.h"

namespace {

// Marks a cache slot not yet filled and a vertex not yet numbered. Corners are read from 16-bit
// arrays and new numbers stay below kMaxUnit, so no real value equals it.
constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;
// The population is as large as what it orders: beyond this the work
// (population squared) is not spent.
constexpr unsigned long kMaxUnit = 4096;

// Rounds halves upwards: 2.5 gives 3 and -2.5 gives -2.
long Nearest(float v) { return static_cast<long>(std::floor(v + 0.5f)); }

float Draw(URandom& r) { return static_cast<float>(r.Generate()); }

// The FIFO cache: a triangle finds, per entry, the first corner equal to it;
// every other corner misses and is written at the insertion position.
struct Cache {
    std::uint32_t slots[6] = {kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty};
    // The slot written next, which is also the oldest entry once all six are filled.
    int position = 0;

    unsigned long Feed(const std::uint32_t* t)
    {
        // All three corners are compared before any is written, so a triangle cannot hit on its
        // own corners. From an empty cache, 0 1 2 misses three times; 2 1 3 then misses once and
        // writes 3 into slot 3. In a triangle 5 5 7 with 5 cached, the second 5 still counts as a
        // miss.
        bool found[3] = {false, false, false};
        for (std::uint32_t s : slots)
            for (int c = 0; c < 3; ++c)
                if (t[c] == s) {
                    found[c] = true;
                    break;
                }
        unsigned long misses = 0;
        for (int c = 0; c < 3; ++c)
            if (!found[c]) {
                ++misses;
                slots[position] = t[c];
                position = (position + 1) % 6;
            }
        return misses;
    }
};

// Swap two items drawn near each other; for triangles, also rotate one.
template <int kWidth, bool kRotate>
void Mutate(std::vector<std::uint32_t>& genes, URandomIntegers& random, long window, long count)
{
    // Genes move in groups of kWidth, so 12 genes of width 3 are 4 items. Swaps and rotations only
    // move values about, so a permutation stays a permutation and no triangle is lost or doubled.
    const long n = static_cast<long>(genes.size()) / kWidth;
    const long last = n - 1;
    for (long c = 0; c < count; ++c) {
        long i = Nearest(Draw(random) * static_cast<float>(n));
        // Rounding can reach n itself, one past the last item, hence the clamp here and on the two
        // draws below.
        if (i >= n) i = last;
        // The partner's range is cut at both ends of the list: with 10 items, a window of 2 and i
        // at 9, j falls in 7 to 9. It may equal i, which makes the swap a no-op.
        const long lo = std::max(i - window, 0L);
        const long hi = std::min(i + window, last);
        long j = Nearest(Draw(random) * static_cast<float>(hi - lo + 1) + static_cast<float>(lo));
        if (j > hi) j = hi;
        for (int k = 0; k < kWidth; ++k) std::swap(genes[kWidth * i + k], genes[kWidth * j + k]);
        if (kRotate) {
            long k = Nearest(Draw(random) * static_cast<float>(n));
            if (k >= n) k = last;
            std::uint32_t* t = &genes[3 * k];
            // Turns a b c into b c a. The winding, and so the facing, is kept, but the order in
            // which missing corners enter the cache changes.
            std::rotate(t, t + 1, t + 3);
        }
    }
}

// Factors applied to an individual's index or a parent's rank to get the swap window and the
// number of mutations. With 2.0 and 0.025, rank 40 gives a window of 81 and 2 mutations.
struct Tuning {
    float seedWindow, seedCount;
};

// The search; `cost` ranks, `mutate` changes one individual.
template <typename Cost, typename MutateFn>
std::vector<std::uint32_t> Search(const std::vector<std::uint32_t>& first, const std::vector<std::uint32_t>& second,
                                  unsigned long population, long generations, const Tuning& tuning, Cost cost,
                                  MutateFn mutate, URandom& select, URandomIntegers& mutation)
{
    // Must be at least 2, as the two seeds take slots 0 and 1; the callers skip smaller units.
    const unsigned long p = population;
    // On equal cost the first order, the present one, wins.
    const bool secondBetter = cost(second) < cost(first);
    const std::vector<std::uint32_t>& start = secondBetter ? second : first;
    const unsigned long startCost = cost(start);
    std::vector<std::vector<std::uint32_t>> current(p, start), other(p, start);
    current[0] = first;
    current[1] = second;
    // Mutation grows with the index, so the first population runs from near copies of the better
    // seed to strongly shuffled ones.
    for (unsigned long i = 2; i < p; ++i)
        mutate(current[i], mutation, Nearest(tuning.seedWindow * static_cast<float>(i)) + 1,
               Nearest(tuning.seedCount * static_cast<float>(i)) + 1);
    // 100 individuals give 10 elites, but 4 or fewer give none. The best is then not carried over
    // unchanged, which is one reason for the check against startCost at the end.
    const long elites = Nearest(0.1f * static_cast<float>(p));
    std::vector<std::uint32_t> best;
    std::vector<unsigned long> costs(p);
    std::vector<unsigned long> rank(p);
    // Runs generations + 1 times: the first pass ranks the seeded population, so 2 generations
    // mean 3 rankings. The population built in the last pass is not ranked.
    for (long g = 0; g <= generations; ++g) {
        for (unsigned long i = 0; i < p; ++i) costs[i] = cost(current[i]);
        std::iota(rank.begin(), rank.end(), 0ul);
        // Stable, so individuals of equal cost keep their index order and the result does not
        // depend on the library's sort.
        std::stable_sort(rank.begin(), rank.end(), [&costs](unsigned long a, unsigned long b) { return costs[a] < costs[b]; });
        best = current[rank[0]];
        for (long e = 0; e < elites; ++e) other[static_cast<size_t>(e)] = current[rank[static_cast<size_t>(e)]];
        // The second tenth is not refilled from a parent: it shuffles whatever the other buffer
        // still holds in these slots, with a window over the whole list and p mutations each. This
        // brings in variety far from the present best.
        for (long s = elites; s < 2 * elites && s < static_cast<long>(p); ++s)
            mutate(other[static_cast<size_t>(s)], mutation, static_cast<long>(p) - 1, static_cast<long>(p));
        for (unsigned long s = static_cast<unsigned long>(2 * elites); s < p; ++s) {
            const float u = Draw(select);
            // Squaring the draw favours low ranks: with p at 101, a draw of 0.5 gives rank 25
            // rather than 50. The same x sets the mutation strength, so good parents are changed
            // little and poor ones more.
            const float x = u * u * static_cast<float>(p - 1);
            unsigned long r = static_cast<unsigned long>(Nearest(x));
            if (r >= p) r = p - 1;
            other[s] = current[rank[r]];
            mutate(other[s], mutation, Nearest(tuning.seedWindow * x) + 1, Nearest(tuning.seedCount * x) + 1);
        }
        current.swap(other);
    }
    // Never worse than where it started.
    if (cost(best) > startCost) return start;
    return best;
}

// Zero asks for a seed from the clock, and a clock reading of zero becomes 1. Only a non-zero seed
// makes a run repeatable.
unsigned long Seed(unsigned long seed)
{
    if (seed != 0) return seed;
    const unsigned long now = TMGetTime();
    return now != 0 ? now : 1;
}

} // namespace

// Starts from an empty cache, so the cost of an order does not depend on what was drawn before it.
// The corners 0 1 2 2 1 3 cost 4 misses. An incomplete triangle at the end is ignored.
unsigned long GEModel::ComputeVertexCacheMisses(const std::vector<std::uint32_t>& corners)
{
    Cache cache;
    unsigned long misses = 0;
    for (size_t t = 0; t + 3 <= corners.size(); t += 3) misses += cache.Feed(&corners[t]);
    return misses;
}

// Sums the distance between the new numbers of successive corners; map gives the new number for
// each old one and must cover every corner. With an identity map, 0 2 1 costs 2 + 1 = 3. Fewer
// than two corners cost 0.
unsigned long GEModel::ComputeMemoryCoherency(const std::vector<std::uint32_t>& corners,
                                              const std::vector<std::uint32_t>& map)
{
    unsigned long spread = 0;
    for (size_t k = 1; k < corners.size(); ++k) {
        // Signed before the subtraction, since an unsigned difference would wrap when the numbers
        // fall.
        const long a = static_cast<long>(map[corners[k]]);
        const long b = static_cast<long>(map[corners[k - 1]]);
        spread += static_cast<unsigned long>(std::labs(a - b));
    }
    return spread;
}

// Copies the corners of one material's triangle range in one LOD, or nothing if that LOD has no
// polygon array. The values count from the material's first vertex, not from the model's.
std::vector<std::uint32_t> GEModel::MaterialCorners(unsigned long material, unsigned long lod) const
{
    std::vector<std::uint32_t> corners;
    const GEMaterial* m = mMaterials[material];
    const GEPolygonArray* array = mPolygonArrays[lod];
    if (array == nullptr) return corners;
    const unsigned long first = m->GetPolygonStartingIndex(lod);
    for (unsigned long t = first; t < first + m->GetPolygonRangeLength(lod); ++t)
        for (int k = 0; k < 3; ++k) corners.push_back(array->GetData()[3 * t + k]);
    return corners;
}

// Measures LOD 0. vertexRatio is 1 when the misses equal the vertex count, and hitRatio is the
// share of the possible hits achieved. Two triangles sharing an edge have 6 corners, 4 vertices
// and 4 misses, giving 4/4 and 2/2. A zero divisor yields 0.
void GEModel::ComputeVertexCacheEfficiency(unsigned long material, float& vertexRatio, float& hitRatio) const
{
    const std::vector<std::uint32_t> corners = MaterialCorners(material, 0);
    const float misses = static_cast<float>(ComputeVertexCacheMisses(corners));
    const float vertices = static_cast<float>(mMaterials[material]->GetVertexRangeLength());
    const float stream = static_cast<float>(corners.size());
    vertexRatio = misses > 0.0f ? vertices / misses : 0.0f;
    hitRatio = stream - vertices > 0.0f ? (stream - misses) / (stream - vertices) : 0.0f;
}

float GEModel::ComputeMemoryLocalityEfficiency(unsigned long material) const
{
    const std::vector<std::uint32_t> corners = MaterialCorners(material, 0);
    // One entry for each value a 16-bit corner can have, so no range check is needed.
    std::vector<std::uint32_t> identity(65536);
    std::iota(identity.begin(), identity.end(), 0u);
    const float spread = static_cast<float>(ComputeMemoryCoherency(corners, identity));
    return spread > 0.0f ? static_cast<float>(corners.size()) / spread : 0.0f;
}

void GEModel::ComputeOptimalDataOrdering(long generations, long repetitions, unsigned long seed)
{
    // Caching goes first because the vertex numbering is fitted to the triangle order it leaves.
    // Renumbering one to one does not change which corners hit, so the second pass keeps the gain
    // of the first. Each repetition continues from the previous result.
    for (long r = 0; r < repetitions; ++r) OptimizeVertexCaching(generations, seed);
    for (long r = 0; r < repetitions; ++r) OptimizeMemoryCoherency(generations, seed);
    for (GEModel* s : mSubModels)
        if (s != nullptr) s->ComputeOptimalDataOrdering(generations, repetitions, seed);
}

void GEModel::OptimizeVertexCaching(long generations, unsigned long seed)
{
    URandom select(Seed(seed));
    URandomIntegers mutation(Seed(seed));
    for (unsigned long l = 0; l < mLODCount; ++l) {
        for (unsigned long k = 0; k < mMaterialCount; ++k) {
            const unsigned long n = mMaterials[k]->GetPolygonRangeLength(l);
            // A single triangle leaves no order to search, and the triangle count doubles as the
            // population size. Triangles move only inside their own material's range, so the
            // starting indices and lengths stay valid.
            if (n < 2 || n > kMaxUnit || mPolygonArrays[l] == nullptr) continue;
            const std::vector<std::uint32_t> present = MaterialCorners(k, l);
            // The greedy order: fewest misses plus the uses of what they evict.
            std::vector<std::uint32_t> work = present, greedy;
            Cache cache;
            // Each round tries every remaining triangle against the simulated cache and takes the
            // cheapest. For each candidate the remaining list is scanned again, so the work grows
            // with the cube of the triangle count.
            while (!work.empty()) {
                size_t bestAt = 0;
                unsigned long bestScore = ~0ul;
                const size_t count = work.size() / 3;
                for (size_t t = 0; t < count; ++t) {
                    const std::uint32_t* tri = &work[3 * t];
                    unsigned long hits = 0;
                    for (std::uint32_t s : cache.slots)
                        if (s != kEmpty && (s == tri[0] || s == tri[1] || s == tri[2])) ++hits;
                    // A corner held in two slots can push the hits above 3; without the limit the
                    // unsigned subtraction would wrap.
                    const unsigned long m = 3 - std::min(hits, 3ul);
                    unsigned long e = 0;
                    for (unsigned long q = 0; q < m; ++q) {
                        // The slots that m writes would overwrite: with position 5 and m at 2,
                        // slots 5 and 0. Each remaining triangle that uses a vertex held there
                        // adds 1 to the score.
                        const std::uint32_t held = cache.slots[(cache.position + q) % 6];
                        if (held == kEmpty) continue;
                        for (size_t o = 0; o < count; ++o)
                            if (work[3 * o] == held || work[3 * o + 1] == held || work[3 * o + 2] == held) ++e;
                    }
                    // Strictly less, so the earliest triangle wins a tie and the order is
                    // reproducible.
                    if (m + e < bestScore) {
                        bestScore = m + e;
                        bestAt = t;
                    }
                }
                greedy.insert(greedy.end(), work.begin() + static_cast<long>(3 * bestAt),
                              work.begin() + static_cast<long>(3 * bestAt + 3));
                // The cache must take the triangle before it is erased, because it reads the
                // corners from work.
                cache.Feed(&work[3 * bestAt]);
                work.erase(work.begin() + static_cast<long>(3 * bestAt), work.begin() + static_cast<long>(3 * bestAt + 3));
            }
            const std::vector<std::uint32_t> winner =
                Search(present, greedy, n, generations, Tuning{2.0f, 0.025f},
                       [](const std::vector<std::uint32_t>& g) { return ComputeVertexCacheMisses(g); },
                       [](std::vector<std::uint32_t>& g, URandomIntegers& r, long w, long c) { Mutate<3, true>(g, r, w, c); },
                       select, mutation);
            // The winner has as many corners as the range it came from, so it overwrites exactly
            // that range. The values were 16-bit to begin with, so the cast loses nothing.
            unsigned short* out = mPolygonArrays[l]->GetData() + 3 * mMaterials[k]->GetPolygonStartingIndex(l);
            for (size_t i = 0; i < winner.size(); ++i) out[i] = static_cast<unsigned short>(winner[i]);
        }
    }
}

void GEModel::OptimizeMemoryCoherency(long generations, unsigned long seed)
{
    URandom select(Seed(seed));
    URandomIntegers mutation(Seed(seed));
    // Everything a vertex carries, before any material is renumbered.
    const std::vector<GEMVertexArray::Data> vertices(mVertexArray->GetData(), mVertexArray->GetData() + mVertexCount);
    for (unsigned long k = 0; k < mMaterialCount; ++k) {
        const GEMaterial* m = mMaterials[k];
        const unsigned long v = m->GetVertexRangeLength();
        const unsigned long s = m->GetVertexStartingIndex();
        if (v < 2 || v > kMaxUnit) continue;
        const std::vector<std::uint32_t> corners = MaterialCorners(k, 0);
        // The map has v entries, so a corner at or beyond v would index past it; such a material
        // is left as it is.
        bool inRange = true;
        for (std::uint32_t c : corners) inRange = inRange && c < v;
        if (!inRange) continue;
        std::vector<std::uint32_t> identity(v);
        std::iota(identity.begin(), identity.end(), 0u);
        // Numbers vertices in order of first use. For corners 3 1 0 and v at 4, the map becomes 3
        // to 0, 1 to 1, 0 to 2.
        std::vector<std::uint32_t> firstUse(v, kEmpty);
        std::uint32_t next = 0;
        for (std::uint32_t c : corners)
            if (firstUse[c] == kEmpty) firstUse[c] = next++;
        // Vertices LOD 0 never uses get the numbers left over, in the example 2 to 3. Without this
        // the map would not be a permutation and kEmpty would be used as an index.
        for (std::uint32_t i = 0; i < v; ++i)
            if (firstUse[i] == kEmpty) firstUse[i] = next++;
        const std::vector<std::uint32_t> map = Search(
            identity, firstUse, v, generations, Tuning{0.5f, 0.01f},
            [&corners](const std::vector<std::uint32_t>& g) { return ComputeMemoryCoherency(corners, g); },
            [](std::vector<std::uint32_t>& g, URandomIntegers& r, long w, long c) { Mutate<1, false>(g, r, w, c); },
            select, mutation);
        // Every per-vertex array moves with the numbers: frames (each shared
        // array once), tangents, and all the vertex data.
        for (unsigned long f = 0; f < mFrameCount; ++f) {
            if (IsSkipped(f)) continue;
            GEMFrameArray::Data* data = mFrameArrays[f]->GetData();
            // A copy is needed because the moves overlap: writing in place would overwrite
            // vertices not yet read.
            const std::vector<GEMFrameArray::Data> old(data + s, data + s + v);
            for (unsigned long i = 0; i < v; ++i) {
                data[s + map[i]] = old[i];
                // Replaces the normal index just copied with one looked up again from its vector,
                // so it must follow the whole-element copy.
                data[s + map[i]].mNormalIndex = GEVector::GetQuantizedVector(old[i].mNormalIndex)->GetQuantizedVersionIndex();
            }
            if (!mBumpmapArrays.empty() && mBumpmapArrays[f] != nullptr) {
                GEMBumpmapArray::Data* bump = mBumpmapArrays[f]->GetData();
                const std::vector<GEMBumpmapArray::Data> oldBump(bump + s, bump + s + v);
                for (unsigned long i = 0; i < v; ++i) bump[s + map[i]] = oldBump[i];
            }
        }
        // The search looked at LOD 0 alone, but all LODs share the vertices, so their corners must
        // be renumbered too. Only LOD 0 was checked against v, hence the test on each corner
        // before it indexes the map.
        for (unsigned long l = 0; l < mLODCount; ++l) {
            if (mPolygonArrays[l] == nullptr) continue;
            unsigned short* data = mPolygonArrays[l]->GetData();
            const unsigned long first = m->GetPolygonStartingIndex(l);
            for (unsigned long t = first; t < first + m->GetPolygonRangeLength(l); ++t)
                for (int c = 0; c < 3; ++c)
                    if (data[3 * t + c] < v) data[3 * t + c] = static_cast<unsigned short>(map[data[3 * t + c]]);
        }
        GEMVertexArray::Data* out = mVertexArray->GetData();
        for (unsigned long i = 0; i < v; ++i) out[s + map[i]] = vertices[s + i];
    }
}

// LOD reduction runs first because reordering works on the polygon arrays of every LOD. Reordering
// moves triangles and renumbers vertices, so data kept per triangle or vertex number has to be
// computed after it.
void GEModel::Update()
{
    ComputeLODReduction(10);
    ComputeOptimalDataOrdering(2, 1);
    ComputeUniquePoints();
    ValidateTagPoints();
    ComputeInternalTransformChanges();
    ComputePolyNormals();
    ComputeShadowVolume(0);
}
