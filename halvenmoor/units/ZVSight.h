#pragma once
// Sight: the walks that make a player a viewer of the tiles around a point,
// and take it away again. A table of rings of tile offsets (ring k: the
// offsets whose length rounded up is k, so rings 0 to k make the disc of
// radius k) is built once; a full walk reads the rings of the disc, and a
// move of at most one tile per axis reads only the two outer rings around
// each point.
//
// A point with a fractional coordinate (the centre of an even footprint)
// is walked as the four whole points around it, each with its own disc.
// The new sight is always added before the old is removed, so a tile both
// positions see never drops to "explored" on the way.
//
// Each tile a walk changes goes to the player's sight operations (which
// count the viewer, serve the players sharing its vision and keep remembered
// images up to date); when the display test holds, the display hooks hear
// of it too. Tiles off the map are skipped. The walks allocate nothing.

#include <array>
#include <cstdint>
#include <vector>

class RTSMap;
class RTSTile;

// The player side of a walk (the game's player implements it).
class ZVSightPlayer {
public:
    virtual ~ZVSightPlayer() = default;
    virtual void GainSightOfTile(RTSTile& tile, int32_t x, int32_t y) = 0;
    virtual void LoseSightOfTile(RTSTile& tile, int32_t x, int32_t y) = 0;
    // A player is always allied with itself.
    virtual bool IsAlliedWith(const ZVSightPlayer& other) const { return &other == this; }
    // The local player, or one whose ally lists hold the local player.
    virtual bool PassesDisplayTest() const { return false; }
    // The local player with its shared-vision switch on.
    virtual bool ShowsFootprintOnDisplay() const { return false; }
    // Its cell slot on the tiles (footprint walks change the counts directly).
    virtual uint32_t GetSightSlot() const = 0;
    // The minimap and terrain display: a tile seen once more, or once less.
    virtual void ShowTileSeen(int32_t, int32_t) {}
    virtual void ShowTileUnseen(int32_t, int32_t) {}
};

struct ZVSightOffset {
    float mX;
    float mY;
};

inline constexpr int32_t kzvSightRingCount = 33;
extern std::array<std::vector<ZVSightOffset>, kzvSightRingCount> gSightRings;
extern float gNightSightRadius;
extern const ZVSightPlayer* gNightSightPlayer;

// Start-up: fills the rings (once) and clears the night radius.
void ZVSightBuildRings();
// The whole radius a walk of the player uses (night, rounding, cap at 32).
int32_t ZVSightRadius(float radius, const ZVSightPlayer& player);

void ZVSightAddDisc(RTSMap& map, float x, float y, float radius, ZVSightPlayer& player);
void ZVSightRemoveDisc(RTSMap& map, float x, float y, float radius, ZVSightPlayer& player);
void ZVSightAddMoveDelta(RTSMap& map, float oldX, float oldY, float newX, float newY, float radius,
                         ZVSightPlayer& player);
void ZVSightRemoveMoveDelta(RTSMap& map, float oldX, float oldY, float newX, float newY, float radius,
                            ZVSightPlayer& player);
void ZVSightMove(RTSMap& map, float oldX, float oldY, float newX, float newY, float radius, ZVSightPlayer& player);
// Footprint sight for a list of players: the tile alone, or with wholeSquare
// the side x side square from it; counts change directly on the tiles.
void ZVSightApplyFootprint(RTSMap& map, int32_t tileX, int32_t tileY, const std::vector<ZVSightPlayer*>& players,
                           bool add, int32_t side, bool wholeSquare);
// The point a unit sees from: its tile, or the centre of a footprint above 1.
void ZVSightCentre(int32_t tileX, int32_t tileY, int32_t side, float& x, float& y);
