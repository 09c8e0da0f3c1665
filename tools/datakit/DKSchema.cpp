/*
 * Describes the binary tables of the data set as lists of named fields, each with a byte offset, a
 * type and, where needed, a count or width, a default and the table its number refers to. Make
 * builds one DKSchema per table, pairing a TOML source with its .dat output, and DKSchemas keeps
 * that list for the life of the program. DKFindSchema searches it by task id. Nothing here reads
 * or writes a file. The offsets have to agree with the records of the .dat files, and some bytes
 * carry two names, as an integer and a float or as a plain and a meaningful name.
 */
#include "tools/datakit/DKSchema.h"

#include "halvenmoor/hud/ZVInterfaceSkinTable.h"

namespace {

using T = DKType;

// Task ids of the tables that rows refer to.
constexpr int32_t kUnitObjects = 2;
// kUnitObjects, kGraphics, kSounds and kTerrain only mark references. Their own tables are
// declared in Make with the plain numbers 2, 3, 4 and 12, so a change to one of these constants
// has to be made in the matching Table call as well.
constexpr int32_t kGraphics = 3;
constexpr int32_t kSounds = 4;
// Apart from kTerrain, the constants from here on serve twice: as the reference in other tables'
// fields and as the id passed to Table for the table itself, so those two uses cannot drift apart.
constexpr int32_t kButtons = 5;
constexpr int32_t kGfxEffects = 18;
constexpr int32_t kTerrain = 12;
// Unit sets are referred to by the civilization, area effect, game variant, civ power and effect
// tables, so renumbering this task touches all of those references at once.
constexpr int32_t kUnitSets = 22;
constexpr int32_t kUpgrades = 25;
constexpr int32_t kUnitBehavior = 29;
constexpr int32_t kEffectNames = 38;
// The kit's own forms (not plain table files).
constexpr int32_t kEffects = 1007;

// Gathers the values that a table must have. The rarer options, such as a fixed count or an id
// field, are not parameters; Make sets them on the finished schema afterwards. The fields are
// taken by value so that they can be moved into the schema instead of being copied again.
DKSchema Table(int32_t task, const char* source, const char* output, ZVTableLayout layout,
               std::vector<DKField> fields)
{
    // The values go in by position, so a reordering of DKSchema's members has to be followed here.
    // The empty braces leave the member between the layout and the fields empty, and members after
    // the fields keep their defaults until Make changes them.
    DKSchema schema{task, source, output, layout, {}, std::move(fields)};
    return schema;
}

// Each table is pushed first and then adjusted through all.back(), so the option lines under a
// push belong to that table alone. Inserting a new table between a push and its option lines would
// silently give the options to the wrong one.
std::vector<DKSchema> Make()
{
    // The vector moves its schemas as it grows, so no reference to an element is kept across a
    // push_back; the code asks for all.back() afresh each time.
    std::vector<DKSchema> all;

    // A text's count is its width in bytes, while for Ints and Floats it is a number of four-byte
    // values. So title runs from 8 to 107, script from 108 to 159 and the four integers from 160
    // to 175. The eleven level bytes end at 206, inside the record of 208.
    all.push_back(Table(1, "db/dbmusic.toml", "db\\dbmusic.dat", {0, 208},
                        {{"id", 4, T::Int},
                         {"title", 8, T::Text, 100},
                         {"script", 108, T::Text, 52},
                         {"values", 160, T::Ints, 4},
                         {"stages", 181, T::Bytes, 14},
                         {"all_levels", 195, T::Byte},
                         {"levels", 196, T::Bytes, 11}}));
    // Rows of this table are not tied to their place in the file; the id that a row carries tells
    // them apart.
    all.back().mByPosition = false;
    // The id field is given by its byte offset, not by its index in the list: 4 is where "id"
    // lies.
    all.back().mIdField = 4;

    // The fields are not sorted by offset: a first group ends with commands, and the rest follow
    // in loose order. Search the whole list before giving a free byte a name. Offset 104 already
    // has two, kept_value and unit_type, so a row should set just one of them. The 200 commands
    // take 800 bytes from 1136 and end exactly at the record size of 1936, which leaves no room
    // for a longer list. References back to this table, such as projectile or remains, default to
    // 0, while button, graphic, upgrade and behavior default to -1.
    all.push_back(Table(2, "db/dbobjects.toml", "db\\dbobjects.dat", {0, 1936},
                        {{"internal_name", 0, T::Text, 104},
                         {"kept_value", 104, T::Int},
                         {"epoch", 112, T::Int},
                         {"class_id", 116, T::Int, 0, -1},
                         {"hit_points", 120, T::Int},
                         {"minimum_range", 128, T::Float},
                         {"range", 132, T::Float},
                         {"line_of_sight", 136, T::Float},
                         {"reload_time", 140, T::Float},
                         {"area_effect", 144, T::Float},
                         {"maximum_velocity", 148, T::Float},
                         {"acceleration", 152, T::Float},
                         {"angular_acceleration", 156, T::Float},
                         {"maximum_angular_velocity", 160, T::Float},
                         {"turret_angular_velocity", 164, T::Float},
                         {"flight_time", 176, T::Int},
                         {"angle", 184, T::Float},
                         {"attack", 196, T::Int},
                         {"ammunition_type", 228, T::Int},
                         {"in_use", 232, T::Byte},
                         {"script", 240, T::Text, 52},
                         {"unit_kind", 292, T::Int},
                         {"display_name_id", 296, T::Int},
                         {"button", 300, T::Int, 0, -1, kButtons},
                         {"graphic", 304, T::Int, 0, -1, kGfxEffects},
                         {"work_rate", 308, T::Float},
                         {"repair_rate", 364, T::Int},
                         {"tech_nodes", 368, T::Ints, 9, 100000},
                         {"class_flags", 440, T::Bytes, 9},
                         {"healing_points", 484, T::Int},
                         {"fires_while_moving", 500, T::Byte},
                         {"collision_radius", 520, T::Float},
                         {"size", 524, T::Float},
                         {"missile_delay", 532, T::Float},
                         {"ammunition", 540, T::Int},
                         {"shoots_high", 547, T::Byte},
                         {"upgrade", 580, T::Int, 0, -1, kUpgrades},
                         {"percentage", 584, T::Int},
                         {"name_suffix_id", 624, T::Int},
                         {"category", 848, T::Int},
                         {"command_count", 896, T::Int},
                         {"tech_node", 900, T::Int, 0, 100000},
                         {"behavior", 924, T::Int, 0, -1, kUnitBehavior},
                         {"commands", 1136, T::Ints, 200},
                         // The rest of the class's values, by the name the game gives them.
                         {"unit_type", 104, T::Int},
                         {"water_travel_mode", 124, T::Int},
                         {"starting_mana_share", 168, T::Float},
                         {"weapon_yaw_offset", 180, T::Float},
                         {"fires_backwards", 188, T::Byte},
                         {"damage_type", 192, T::Int},
                         {"armour", 200, T::Ints, 6},
                         {"projectile", 224, T::Int, 0, 0, kUnitObjects},
                         {"unit_scale", 236, T::Float, 0, 1.0},
                         {"resource_values", 312, T::Floats, 7},
                         // The zones' values: the radar's range around the
                         // unit, the morale level of a hero's aura and the
                         // strength of the class's detection (0: none).
                         {"radar_range", 352, T::Float},
                         {"hero_morale", 356, T::Float},
                         {"detection_value", 360, T::Float},
                         {"selection_circle", 340, T::Int},
                         {"elongated_circle", 344, T::Byte},
                         {"keep_circle_height", 345, T::Byte},
                         {"silhouette", 346, T::Byte},
                         {"separate_pass", 347, T::Byte},
                         {"reflects", 348, T::Byte},
                         {"no_fade", 349, T::Byte},
                         {"faces_camera", 350, T::Byte},
                         {"keep_at_high_detail", 351, T::Byte},
                         {"tile_size", 408, T::Int, 0, 1},
                         {"resource_type", 412, T::Int},
                         {"resource_amount", 416, T::Float},
                         {"rotting_time", 428, T::Float},
                         {"occupancy", 432, T::Int},
                         {"improvement_452", 452, T::Int},
                         {"cruise_height", 472, T::Float},
                         {"target_scan_interval", 480, T::Int},
                         {"boards", 492, T::Bytes, 3},
                         {"drops_per_run", 496, T::Int},
                         {"missile_pitch", 536, T::Float},
                         {"uses_ammunition", 544, T::Byte},
                         {"second_attack_hold", 545, T::Byte},
                         {"unload_flag", 546, T::Byte},
                         {"special_fire", 548, T::Byte},
                         {"type_code", 560, T::Int},
                         {"population_capacity", 644, T::Int},
                         {"garrison_attack_factor", 652, T::Float},
                         {"promotion_hit_points", 656, T::Float, 0, 1.0},
                         {"promotable", 660, T::Byte},
                         {"weapon_node", 664, T::Floats, 3},
                         {"has_weapon_node", 676, T::Byte},
                         {"self_destruct", 680, T::Int, 0, 0, kUnitObjects},
                         {"death_spawn", 684, T::Int, 0, 0, kUnitObjects},
                         {"no_death_spawn", 688, T::Byte},
                         {"options", 696, T::Byte},
                         // What a corpse of the class raised by its own player
                         // comes back as (none: the class itself), and the byte
                         // that keeps the class itself anyway.
                         {"raised_class", 700, T::Int, 0, 0, kUnitObjects},
                         {"keeps_class_when_raised", 704, T::Byte},
                         {"timer_duration", 648, T::Int},
                         {"random_yaw", 712, T::Int},
                         {"conversion_resistance", 600, T::Float},
                         {"conversion_immune", 604, T::Byte},
                         {"contact_weapon", 605, T::Byte},
                         {"height_check", 606, T::Byte},
                         // A class built on uneven ground (a dock over the
                         // sloping sea bed): placement skips the level test.
                         {"ignores_slope", 593, T::Byte},
                         {"ranged_attacks", 628, T::Int},
                         {"model_height", 636, T::Float},
                         {"completed", 716, T::Int, 0, 0, kUnitObjects},
                         // A zone the class's units carry that no area
                         // effect makes: 12 capturable, 13 camouflage.
                         {"carried_zone", 720, T::Int},
                         // The speed a unit of the class gives the slowing
                         // curses it casts, and takes from its own war cry
                         // (0: none, which is 1).
                         {"calamity_speed", 464, T::Float},
                         {"damage_multiplier", 728, T::Float},
                         {"mass", 732, T::Float, 0, 1.0},
                         {"knock_back", 736, T::Float},
                         {"recoil", 740, T::Float},
                         {"terrain_land", 744, T::Byte},
                         {"terrain_1", 745, T::Byte},
                         {"terrain_2", 746, T::Byte},
                         {"terrain_4", 750, T::Byte},
                         {"boards_fortresses", 751, T::Byte},
                         {"remembered", 754, T::Byte},
                         {"terrain_cliff", 755, T::Byte},
                         {"terrain_shallow", 756, T::Byte},
                         {"drop_off", 757, T::Byte},
                         {"flag_759", 759, T::Byte},
                         {"flag_760", 760, T::Byte},
                         {"attacks_ground", 761, T::Byte},
                         {"explores_in_either_form", 762, T::Byte},
                         {"area_effects", 764, T::Ints, 4},
                         {"life_steal", 784, T::Float},
                         {"finishing_threshold", 788, T::Float},
                         {"carry_amount", 792, T::Float},
                         {"maximum_conversion_time", 796, T::Int},
                         {"maximum_object_carry", 800, T::Int},
                         // The computer player's AI families of the class (its
                         // family is unit_type): the three that counter it, the
                         // three it prefers to attack (0 none).
                         {"counter_families", 449, T::Bytes, 3},
                         {"favoured_target_families", 609, T::Bytes, 3},
                         {"single_weight_exempt", 598, T::Byte},
                         {"editor_listed", 804, T::Byte},
                         {"looped_flight", 805, T::Byte},
                         {"build_on_elevation", 806, T::Byte},
                         {"population", 812, T::Int},
                         {"auxiliary", 816, T::Int, 0, 0, kUnitObjects},
                         {"remains", 820, T::Int, 0, 0, kUnitObjects},
                         {"detection_radius", 828, T::Int},
                         {"garrison_capacity", 836, T::Int},
                         {"garrison_in_use", 840, T::Int},
                         {"miner_unit_set", 852, T::Int},
                         {"friendly_fire", 872, T::Float},
                         {"economy_value", 876, T::Float},
                         {"influence_weight", 892, T::Int},
                         {"gatherable", 904, T::Byte},
                         {"flag_905", 905, T::Byte},
                         {"boards_category_1", 907, T::Byte},
                         {"boards_type_15", 908, T::Byte},
                         {"rally_by_copy", 909, T::Byte},
                         {"alternative", 912, T::Int, 0, 0, kUnitObjects},
                         {"maximum_mana", 916, T::Int},
                         {"mana_regeneration", 860, T::Int},
                         {"conversion_ability", 920, T::Int},
                         {"minimum_conversion_time", 928, T::Int},
                         {"heal_interval", 932, T::Float},
                         {"healing_range", 936, T::Float},
                         {"heal_threshold", 940, T::Float},
                         {"boarding_reach", 944, T::Float},
                         {"working_range", 948, T::Float},
                         {"terrain_forest", 952, T::Byte},
                         {"scatter_radius", 956, T::Int},
                         {"fighting_unit", 962, T::Byte},
                         {"pack_unpack", 964, T::Int, 0, 0, kUnitObjects},
                         {"related", 968, T::Int, 0, 0, kUnitObjects},
                         {"submerge_height", 972, T::Float},
                         {"flag_976", 976, T::Byte},
                         {"carried_calamity", 980, T::Int},
                         {"airport_index", 984, T::Byte},
                         {"free_moving", 985, T::Byte},
                         // The special-ability block (988 to 1135): its kind, node and unit set.
                         {"special_kind", 1092, T::Int},
                         {"special_factor", 1096, T::Float},
                         {"special_tech_node", 1108, T::Int},
                         {"special_unit_set", 1120, T::Int}}));
    // The record's position is its unit class id.
    all.back().mPositionField = 116;

    // The model's text fills 100 to 203, directly before descriptors. A row that sets neither
    // descriptors nor visible gets 1 for both, so a graphic is visible unless its row says
    // otherwise. Bytes 209 to 783 have no name here, so a row cannot set them through this schema.
    all.push_back(Table(3, "db/dbgraphics.toml", "db\\dbgraphics.dat", {33, 816},
                        {{"model", 100, T::Text, 104},
                         {"descriptors", 204, T::Int, 0, 1},
                         {"visible", 208, T::Byte, 0, 1},
                         {"effect_kind", 784, T::Int, 0, -1}}));

    // The three integers fill 208 to 219 and the play byte follows at 220. A row that leaves out
    // volume_percent gets 100, not silence.
    all.push_back(Table(4, "db/dbsounds.toml", "db\\dbsounds.dat", {1, 232},
                        {{"definition", 100, T::Text, 108},
                         {"values", 208, T::Ints, 3},
                         {"play", 220, T::Byte},
                         {"volume_percent", 224, T::Int, 0, 100}}));
    // This string has a name but no offset, so it is not one of the record's fields. The sound and
    // terrain tables are the two whose layout starts with 1, and each of them names exactly one
    // such string.
    all.back().mStrings = {"path"};

    // The numbered names run against the offsets: value4 comes first at 204, then value3 at 208
    // and value2 at 212. Position defaults to -1 because 0 would be a real place in the grid.
    all.push_back(Table(kButtons, "db/dbButtons.toml", "db\\dbButtons.dat", {0, 228},
                        {{"icon", 100, T::Text, 104},
                         {"value4", 204, T::Int},
                         {"value3", 208, T::Int},
                         {"value2", 212, T::Int},
                         // The default grid position of the technologies that show it.
                         {"position", 216, T::Int, 0, -1},
                         {"border_style", 224, T::Int}}));

    // The 76 percentages take 304 bytes from 108 and end exactly at the record size of 412. Each
    // starts at 100, so a row needs to list only as far as its values differ from the full
    // percentage.
    all.push_back(Table(9, "db/dbfamily.toml", "db\\dbfamily.dat", {0, 412},
                        {{"percent", 108, T::Ints, 76, 100}}));
    all.back().mMaxCount = 81;

    // Each colour is three floats of 12 bytes, at 108, 120 and 132. Their default is 1.0, whereas
    // the terrain table keeps its colour as integers with a default of 255, so values cannot be
    // carried from one source to the other unscaled.
    all.push_back(Table(10, "db/dbcolortable.toml", "db\\dbcolortable.dat", {0, 168},
                        {{"colour1", 108, T::Floats, 3, 1.0},
                         {"colour2", 120, T::Floats, 3, 1.0},
                         {"colour4", 132, T::Floats, 3, 1.0}}));

    // The nine values end at byte 143 and "last" stands apart at 156. The twelve bytes between
    // them have no name, so "last" is not simply a tenth value.
    all.push_back(Table(11, "db/dbaiunittargeting.toml", "db\\dbaiunittargeting.dat", {0, 160},
                        {{"values", 108, T::Ints, 9}, {"last", 156, T::Int}}));
    // The number of records is set here and does not follow from the number of rows in the source:
    // this table has three.
    all.back().mFixedCount = 3;

    // Bytes 232 and 234 each have two names: flag1 is also editor, and flag2 is also
    // no_texture_painting. A row should use one name of a pair, since both write the same byte.
    // Note that flag3 lies between them at 233, out of the order of its number. The six decoration
    // ids run from 240 to 263, so the first range pairs the words at 240 and 252.
    all.push_back(Table(12, "db/dbterrain.toml", "db\\dbterrain.dat", {1, 304},
                        {{"title", 0, T::Text, 100},
                         {"list_texture", 100, T::Text, 104},
                         {"terrain_id", 204, T::Int, 0, -1},
                         {"kind", 208, T::Int},
                         {"name_id", 212, T::Int},
                         {"display_id", 220, T::Int},
                         {"flag1", 232, T::Byte},
                         {"flag3", 233, T::Byte},
                         {"flag2", 234, T::Byte},
                         // The same two flags by their meaning: offered in the
                         // scenario editor; painted without changing the texture.
                         {"editor", 232, T::Byte},
                         {"no_texture_painting", 234, T::Byte},
                         {"value_m", 236, T::Int},
                         // Three id ranges: the three low ends, then the three high ends.
                         {"decorations", 240, T::Ints, 6},
                         {"value_n", 264, T::Int},
                         {"draw_priority", 268, T::Int},
                         {"value_o", 272, T::Int},
                         {"colour", 276, T::Ints, 3, 255},
                         {"decoration_percent", 288, T::Float},
                         {"flag4", 303, T::Byte}}));
    // As with the sound table's path, the texture is named apart from the fields because it has no
    // offset in the record. The text at offset 100, list_texture, is a different value.
    all.back().mStrings = {"texture"};

    // Five integers from 104 end at 123, so the flag at 124 follows them without a gap.
    all.push_back(Table(14, "db/dbterrainType.toml", "db\\dbterrainType.dat", {0, 128},
                        {{"values", 104, T::Ints, 5}, {"flag", 124, T::Byte}}));

    // Several names overlap here. The word at 4 is both the first of the four values and
    // second_float, and the word at 24 is both integer_bound and sound. The type matters as much
    // as the offset: 1.0 written through second_float reads back as the integer 1065353216. A row
    // should use the name that fits its meaning and leave the other out.
    all.push_back(Table(15, "db/dbworld.toml", "db\\dbworld.dat", {0, 32},
                        {{"float_value", 0, T::Float},
                         {"values", 4, T::Ints, 4},
                         {"second_float", 4, T::Float},
                         {"integer", 20, T::Int},
                         {"integer_bound", 24, T::Int},
                         {"sound", 24, T::Int},
                         {"last", 28, T::Int}}));

    // Only the title is named; the last 32 bytes of the record cannot be set from the source. A
    // field can be added there without a change to the record size.
    all.push_back(Table(16, "db/dbrandommap.toml", "db\\dbrandommap.dat", {0, 132}, {{"title", 0, T::Text, 100}}));

    // The 194 slots are floats and take 776 bytes from 120, which ends exactly at the record size
    // of 896. A longer slot list would need a larger record.
    all.push_back(Table(17, "db/dbcivilization.toml", "db\\dbcivilization.dat", {0, 896},
                        {{"group_index", 0, T::UInt},
                         {"group_id", 4, T::Int},
                         {"step_cost", 112, T::UInt},
                         {"unit_set", 116, T::Int, 0, 0, kUnitSets},
                         {"slots", 120, T::Floats, 194}}));
    all.back().mByPosition = false;

    // The fields first_child, second_child and next refer to this same table, so rows can form
    // trees and chains. Their default is -1 because 0 would name a record: with 0, every row that
    // leaves them out would point at the first effect. The twelve parameters run from 172 to 219,
    // and the five flag bytes follow at 220.
    all.push_back(Table(kGfxEffects, "db/dbgfxeffects.toml", "db\\dbgfxeffects.dat", {0, 232},
                        {{"id", 104, T::Int},
                         {"effect_kind", 108, T::Int},
                         {"value_d", 112, T::Int},
                         {"graphic", 116, T::Int, 0, -1, kGraphics},
                         {"values_bac", 120, T::Ints, 3},
                         {"values_f", 132, T::Ints, 3},
                         {"values_e", 144, T::Ints, 3},
                         {"first_child", 156, T::Int, 0, -1, kGfxEffects},
                         {"second_child", 160, T::Int, 0, -1, kGfxEffects},
                         {"next", 164, T::Int, 0, -1, kGfxEffects},
                         {"value_g", 168, T::Int},
                         {"parameters", 172, T::Ints, 12},
                         {"flags", 220, T::Bytes, 5},
                         {"value_i", 228, T::Int}}));

    // Each record holds six percentages that end exactly at 132, the record size. One that a row
    // leaves out counts as 100.
    all.push_back(Table(20, "db/dbweapontohit.toml", "db\\dbweapontohit.dat", {0, 132},
                        {{"percent", 108, T::Ints, 6, 100}}));
    // Six records of six percentages make a square table. The two sixes are separate numbers, so
    // growing the grid means changing this count, the field's count and the record size together.
    all.back().mFixedCount = 6;

    // The kinds' own words are integers or floats by kind: each range has
    // an integer and a float name, and a row sets the one its kind reads.
    all.push_back(Table(21, "db/dbcalamity.toml", "db\\dbcalamity.dat", {0, 264},
                        {{"handler", 0, T::Int},
                         {"parameters", 100, T::Ints, 5},
                         {"float_parameters", 100, T::Floats, 5},
                         {"cast_range", 120, T::Float},
                         {"table_id", 128, T::Int, 0, -1},
                         {"kind", 132, T::Int},
                         {"duration", 140, T::Int},
                         {"effect", 148, T::Int, 0, -1, kEffectNames},
                         {"kind_values", 152, T::Ints, 2},
                         {"kind_floats", 152, T::Floats, 2},
                         {"sight_radius", 172, T::Float},
                         {"unit_class", 176, T::Int},
                         {"more_values", 180, T::Ints, 5},
                         {"more_floats", 180, T::Floats, 5},
                         {"target_relation", 200, T::Int},
                         {"kind_flags", 204, T::Bytes, 3},
                         {"timed_announcement", 208, T::Byte},
                         {"refused_in_immunity", 209, T::Byte},
                         {"explored_tiles", 210, T::Byte},
                         {"centre_on_caster", 211, T::Byte},
                         {"every_caster", 212, T::Byte},
                         {"sounds", 216, T::Ints, 2, -1},
                         {"mana_cost", 224, T::Int},
                         {"area_effect", 228, T::Int},
                         {"name_id", 232, T::Int},
                         {"in_triggers", 236, T::Byte},
                         {"tied_unit_class", 240, T::Int, 0, -1},
                         {"button", 244, T::Int, 0, -1, kButtons},
                         {"icons", 248, T::Ints, 2},
                         {"value_256", 256, T::Int},
                         {"value_260", 260, T::Int}}));

    // The two lists of fifteen take 60 bytes each, from 108 and from 168, and the lists of five
    // take 20 each, from 228 and from 248. They follow one another without a gap up to the listed
    // byte at 268, so lengthening one list would run into the next.
    all.push_back(Table(kUnitSets, "db/dbunitset.toml", "db\\dbunitset.dat", {0, 272},
                        {{"title", 0, T::Text, 104},
                         {"set_number", 104, T::Int},
                         {"unit_types", 108, T::Ints, 15},
                         {"unit_classes", 168, T::Ints, 15},
                         {"include", 228, T::Ints, 5},
                         {"exclude", 248, T::Ints, 5},
                         {"listed", 268, T::Byte}}));
    // The set number is the record's position, and the next line makes the same field its id.
    // References to unit sets in other tables can therefore use the one number for both.
    all.back().mPositionField = 104;
    all.back().mIdField = 104;

    // A button or unit set that a row leaves out is 0 here, while the object, calamity and effect
    // tables use -1 for a missing button. The five integers end at 155, directly before radius,
    // and the five floats end at 183, directly before the flags.
    all.push_back(Table(23, "db/dbareaeffect.toml", "db\\dbareaeffect.dat", {0, 200},
                        {{"title", 0, T::Text, 104},
                         {"id", 104, T::Int},
                         {"kind", 108, T::Int},
                         {"shape", 112, T::Int},
                         {"unit_set", 120, T::Int, 0, 0, kUnitSets},
                         {"relation", 124, T::Int},
                         {"button", 132, T::Int, 0, 0, kButtons},
                         {"integers", 136, T::Ints, 5},
                         {"radius", 156, T::Float},
                         {"name_id", 160, T::Int},
                         {"floats", 164, T::Floats, 5},
                         {"flags", 184, T::Bytes, 5}}));
    // Templates are named by their position, and a saved zone names its
    // template by its id: the two are one number (the kit checks it).
    all.back().mIdField = 104;

    // The defaults are the neutral values of each operation: an addend of 0 and a factor of 1.0
    // both leave a number as it was. The fourteen addends end at 155 and the fifteen factors at
    // 215, so the two lists differ in length and the factors have one more entry.
    all.push_back(Table(kUpgrades, "db/dbupgrade.toml", "db\\dbupgrade.dat", {0, 240},
                        {{"addends", 100, T::Floats, 14}, {"factors", 156, T::Floats, 15, 1.0},
                         {"last", 216, T::Int}, {"kept", 224, T::Int}, {"flag", 236, T::Byte}}));

    // The editor's ranges of the two integers and of the real (in slider
    // steps, so many a unit), and its mark (1: offered).
    all.push_back(Table(26, "db/dbcpbehavior.toml", "db\\dbcpbehavior.dat", {0, 56},
                        {{"attribute", 4, T::Int},
                         {"first_range", 8, T::Ints, 2},
                         {"first", 16, T::Int},
                         {"second_range", 20, T::Ints, 2},
                         {"second", 28, T::Int},
                         {"real_range", 36, T::Ints, 2},
                         {"steps", 44, T::Int},
                         {"real", 48, T::Float},
                         {"editor", 52, T::Int}}));
    // The field attribute, at offset 4, is the key of these rows, not their order in the source.
    all.back().mByPosition = false;
    all.back().mPositionField = 4;
    // The key range starts at 1, so attribute 0 lies outside it. Bringing in an attribute above
    // 148 means looking at the upper bound on the next line as well.
    all.back().mFillKeyMin = 1;
    all.back().mFillKeyMax = 148;

    // A row that gives only its slot and sound gets a maximum volume, both fades and a chance of
    // 1.0, but a start volume and an interval of 0. The sound is unsigned, so -1 cannot stand for
    // no sound here as it does in the effects table.
    all.push_back(Table(27, "db/dbambientsounds.toml", "db\\dbambientsounds.dat", {0, 152},
                        {{"slot", 104, T::Int},
                         {"sound", 108, T::UInt, 0, 0, kSounds},
                         {"maximum_volume", 112, T::Float, 0, 1.0},
                         {"start_volume", 116, T::Float},
                         {"fade_in", 120, T::Float, 0, 1.0},
                         {"fade_out", 124, T::Float, 0, 1.0},
                         {"chance", 128, T::Float, 0, 1.0},
                         {"interval", 144, T::UInt}}));
    // The slot at 104 is tied to the record's position, so rows cannot be put in an arbitrary
    // order without their slots following.
    all.back().mPositionField = 104;

    // The intervals with a count of 2 are pairs of integers, eight bytes each; growth_interval is
    // a single one. Growth starts at 50 hundredths for a newborn and rises by 10 a step, so with
    // the defaults an animal takes (100 - 50) / 10 = 5 steps to reach 100. The graphic and the
    // three extra graphics default to -1, because 0 would be a real graphic.
    all.push_back(Table(28, "db/dbAnimals.toml", "db\\dbAnimals.dat", {0, 272},
                        {{"animal_kind", 104, T::Int},
                         // A padded row names no class.
                         {"class_id", 108, T::Int, 0, -1},
                         // What herds read: sizes and tiles as they are,
                         // intervals in seconds, growth in hundredths.
                         {"herd_size", 112, T::Ints, 2},
                         {"reproduces", 120, T::Byte},
                         {"reproduction_interval", 124, T::Ints, 2},
                         {"hunter", 132, T::Byte},
                         {"has_leader", 133, T::Byte},
                         {"lists", 136, T::Ints, 4},
                         {"acceptable_distance", 156, T::Int, 0, 19},
                         {"wander_interval", 160, T::Ints, 2},
                         {"movement_margin", 168, T::Ints, 2},
                         {"boat_interest_interval", 176, T::Ints, 2},
                         {"population_limit", 192, T::Int, 0, -1},
                         {"herd_kind", 196, T::Int, 0, 1},
                         {"growth_interval", 200, T::Int},
                         {"hunt_rest", 208, T::Ints, 2},
                         {"hunt_search_interval", 220, T::Ints, 2},
                         {"graphic", 228, T::Int, 0, -1, kGraphics},
                         {"extra_graphics", 232, T::Ints, 3, -1},
                         {"newborn_growth", 244, T::Int, 0, 50},
                         {"growth_step", 248, T::Int, 0, 10}}));

    // The seven flag bytes run from 108 to 114. The object table's behavior field refers to these
    // records, with -1 for a class that has none.
    all.push_back(Table(kUnitBehavior, "db/dbUnitBehavior.toml", "db\\dbUnitBehavior.dat", {0, 124},
                        {{"kept", 104, T::Int}, {"flags", 108, T::Bytes, 7}}));

    // The value called sixth lies before the five amounts, at 108, so the amounts in a row start
    // at 112 and must not include it. They end at 131, directly before the scaling byte.
    all.push_back(Table(30, "db/dbStartingResources.toml", "db\\dbStartingResources.dat", {0, 136},
                        {{"id", 104, T::Int}, {"sixth", 108, T::Int}, {"amounts", 112, T::Ints, 5},
                         {"scale_by_civilization", 132, T::Byte}}));
    all.back().mByPosition = false;

    // Bytes 108 to 187 are left out of this list because the loop below adds their twenty names.
    // The factors default to 1.0, so a variant needs to state only what it changes.
    all.push_back(Table(31, "db/dbGameVariant.toml", "db\\dbGameVariant.dat", {0, 332},
                        {{"id", 104, T::Int},
                         {"factors_a", 188, T::Floats, 6, 1.0},
                         {"value58", 216, T::Int},
                         {"name_id", 220, T::Int},
                         {"factors_b", 224, T::Floats, 3, 1.0},
                         {"value60", 236, T::Int},
                         {"factors_c", 240, T::Floats, 10, 1.0},
                         {"factor_a", 276, T::Float, 0, 1.0},
                         {"unit_set_a", 280, T::Int, 0, 0, kUnitSets},
                         {"factor_b", 284, T::Float, 0, 1.0},
                         {"unit_set_b", 288, T::Int, 0, 0, kUnitSets},
                         {"value44", 292, T::Int},
                         {"value38", 296, T::Float},
                         {"value40", 300, T::Float},
                         {"values45_46", 304, T::Ints, 2},
                         // The morale buildings a morale-from-buildings zone
                         // counts beyond its template's limit.
                         {"morale_building_limit", 312, T::Int},
                         {"flag", 324, T::Byte}}));
    all.back().mByPosition = false;
    // Ten pairs of a hit-point bonus and the unit set it applies to.
    static const char* const kBonus[10] = {"bonus1", "bonus2", "bonus3", "bonus4", "bonus5",
                                           "bonus6", "bonus7", "bonus8", "bonus9", "bonus10"};
    // Entry k here goes with entry k of kBonus, so the two arrays must keep the same length and
    // order.
    static const char* const kBonusSet[10] = {"bonus_set1", "bonus_set2", "bonus_set3", "bonus_set4",
                                              "bonus_set5", "bonus_set6", "bonus_set7", "bonus_set8",
                                              "bonus_set9", "bonus_set10"};
    // Each pair takes eight bytes, a float and then an integer. The first pair lies at 108 and
    // 112, and the last, with k = 9, at 180 and 184. It ends at 187, directly before factors_a at
    // 188, so an eleventh pair would overwrite those factors.
    for (uint32_t k = 0; k < 10; ++k) {
        // The pairs go to the last schema in the list, so the loop has to stay before the next
        // push_back; after it, the names would land in the premade civilization table.
        all.back().mFields.push_back({kBonus[k], 108 + 8 * k, T::Float});
        // The second half of a pair refers to a unit set and is 0 when the row leaves it out.
        all.back().mFields.push_back({kBonusSet[k], 112 + 8 * k, T::Int, 0, 0, kUnitSets});
    }

    // The six integers fill 100 to 123 and end exactly at the record size.
    all.push_back(Table(32, "db/dbpremadecivs.toml", "db\\dbpremadecivs.dat", {0, 124},
                        {{"title", 0, T::Text, 100}, {"values", 100, T::Ints, 6}}));

    // The words at 116 and 120 have two names each, value or name_id and flag or editor, and a row
    // should set one of each pair. The first and last terrain both refer to the terrain table, so
    // the ids they hold must exist there. The title is 100 bytes wide although id starts at 104,
    // and the four bytes between have no name.
    all.push_back(Table(33, "db/dbcliffterrain.toml", "db\\dbcliffterrain.dat", {0, 124},
                        {{"title", 0, T::Text, 100}, {"id", 104, T::Int},
                         {"first_terrain", 108, T::Int, 0, 0, kTerrain},
                         {"last_terrain", 112, T::Int, 0, 0, kTerrain},
                         {"value", 116, T::Int},
                         {"flag", 120, T::Byte},
                         // The same by their meaning: the name's text id and
                         // whether the scenario editor offers the cliff.
                         {"name_id", 116, T::Int},
                         {"editor", 120, T::Byte}}));

    all.push_back(Table(34, "db/dbcivpowers.toml", "db\\dbcivpowers.dat", {0, 56},
                        {{"power", 4, T::Int},
                         {"name_id", 8, T::Int},
                         {"unit_set", 12, T::Int, 0, 0, kUnitSets},
                         {"second_unit_set", 16, T::Int, 0, 0, kUnitSets},
                         {"technology", 20, T::Int},
                         {"values", 24, T::Ints, 3},
                         {"factors", 36, T::Floats, 2, 1.0},
                         {"enabled", 52, T::Byte},
                         {"editor", 53, T::Byte}}));
    // Record i is power 38 + i, powers 38 to 97.
    all.back().mPositionField = 4;
    // The base turns a power's number into its record: power 38 is record 0 and power 40 is record
    // 40 - 38 = 2. Without it, the first record would stand for power 0.
    all.back().mPositionBase = 38;
    // Sixty records reach from 38 to 38 + 59 = 97. The base and this count fix the range together,
    // so a power 98 needs a count of 61.
    all.back().mFixedCount = 60;
    all.back().mIdField = 4;

    // The sixteen integers take 64 bytes from 8 and end exactly at 72. They default to -1, so an
    // entry that a row does not fill cannot be taken for a key or effect of 0.
    all.push_back(Table(35, "db/dbterraineffects.toml", "db\\dbterraineffects.dat", {0, 72},
                        {{"keys_and_effects", 8, T::Ints, 16, -1}}));

    // The name fills 100 to 203 and the id follows at 204. The calamity table's effect field
    // refers to this table, so removing a row here can leave a calamity without its effect.
    all.push_back(Table(kEffectNames, "db/dbnewgfxeffecttable.toml", "db\\dbnewgfxeffecttable.dat", {0, 208},
                        {{"effect_name", 100, T::Text, 104}, {"id", 204, T::Int}}));
    all.back().mByPosition = false;

    // The twenty ids run from 220 to 299 and default to -1. The epochs have defaults of their own,
    // 5 for the first and 9 for the last, so a row that leaves both out does not cover the epochs
    // from 0. The five factors end at 331, directly before value_t.
    all.push_back(Table(39, "db/dbtessalinecivtable.toml", "db\\dbtessalinecivtable.dat", {0, 344},
                        {{"value_p", 0, T::Int},
                         {"civilization", 4, T::Int},
                         {"title", 108, T::Text, 100},
                         {"name_id", 208, T::Int},
                         {"first_epoch", 212, T::Int, 0, 5},
                         {"last_epoch", 216, T::Int, 0, 9},
                         {"ids", 220, T::Ints, 20, -1},
                         {"value_q", 300, T::Int, 0, 100000},
                         {"value_r", 304, T::Int},
                         {"value_s", 308, T::Int},
                         {"factors", 312, T::Floats, 5, 1.0},
                         {"value_t", 332, T::Int, 0, 5},
                         {"value_u", 336, T::Int},
                         {"flag", 340, T::Byte}}));

    // The 22 integers end at 195 and leave the last 20 bytes of the record without a name. An id
    // that is left out becomes -1 and so cannot be mistaken for id 0.
    all.push_back(Table(40, "db/dbcivspecificunitdefines.toml", "db\\dbcivspecificunitdefines.dat", {0, 216},
                        {{"id", 4, T::Int, 0, -1}, {"pairs", 108, T::Ints, 22}}));
    all.back().mByPosition = false;

    // The output folder is written in capitals here and for dbcivspecai, and in small letters for
    // the other tables. Table passes the string on as it stands, so code that compares output
    // names has to allow for both spellings. The key defaults to -1 for a command with no key, and
    // the three modifiers default to 0.
    all.push_back(Table(41, "db/dbuihotkey.toml", "DB\\dbuihotkey.dat", {0, 136},
                        {{"order", 4, T::Int},
                         {"command", 8, T::Text, 100},
                         {"modifiers", 108, T::Ints, 3},
                         {"key", 120, T::Int, 0, -1},
                         {"text_id", 124, T::Int},
                         {"group", 128, T::Int},
                         {"fixed", 132, T::Byte}}));
    all.back().mByPosition = false;

    // The hot spot is two integers at 208 and 212, and a pointer whose row leaves it out has its
    // hot spot at 0, 0. The slot defaults to -1 because 0 would be a real slot.
    all.push_back(Table(51, "db/dbmousepointer.toml", "db\\dbmousepointer.dat", {0, 224},
                        {{"image", 100, T::Text, 104},
                         {"slot", 204, T::Int, 0, -1},
                         {"hot_spot", 208, T::Ints, 2},
                         {"text_id", 216, T::Int},
                         {"second_text_id", 220, T::Int}}));

    // The interface skins by index: a title and the base name of the skin's
    // textures.
    all.push_back(Table(kzvInterfaceSkinTableID, "db/dbinterfaceskin.toml", "db\\dbinterfaceskin.dat", {0, 204},
                        {{"title", kzvSkinTitleOffset, T::Text, kzvSkinTitleWidth},
                         {"texture", kzvSkinTextureOffset, T::Text, kzvSkinTextureWidth}}));

    // The sixteen floats end at 175 and default to 1.0 throughout. A row that gives only part of
    // the list therefore has 1.0, not 0, in the places it leaves.
    all.push_back(Table(52, "db/dbcivspecai.toml", "DB\\dbcivspecai.dat", {0, 196},
                        {{"value", 104, T::Int}, {"attribute", 108, T::Int}, {"pairs", 112, T::Floats, 16, 1.0}}));
    all.back().mByPosition = false;

    // The effects: 2000 records of 88 bytes, the record's position its id,
    // no count in front.
    all.push_back(Table(kEffects, "db/dbeffects.toml", "db\\dbeffects.dat", {0, 88},
                        {{"value", 8, T::Float},
                         {"addition", 12, T::Float},
                         {"fraction", 16, T::Float},
                         {"unit_class", 20, T::Int, 0, -1},
                         {"second_unit_class", 24, T::Int, 0, -1},
                         {"unit_set", 28, T::Int, 0, -1, kUnitSets},
                         {"effect_kind", 32, T::Int},
                         {"graphic_effect", 36, T::Int, 0, -1, kGfxEffects},
                         {"technology", 40, T::Int, 0, -1},
                         {"attribute", 44, T::Int},
                         {"sound", 48, T::Int, 0, -1, kSounds},
                         {"button", 52, T::Int, 0, -1, kButtons},
                         {"area_effect", 56, T::Int, 0, -1},
                         {"path_bit", 60, T::Int},
                         {"save_load", 68, T::Byte},
                         {"raw_value", 72, T::Int},
                         {"zone_type", 80, T::Int}}));
    // The file always has all 2000 records, 2000 * 88 = 176000 bytes, however few effects the
    // source lists. An effect id therefore has to lie between 0 and 1999.
    all.back().mFixedCount = 2000;
    // With no count in front, record n starts at n * 88, so effect 3 starts at byte 264. A leading
    // count would shift every record.
    all.back().mWithCount = false;

    return all;
}

} // namespace

// Gives out a reference to the one shared list. It is const and is never changed after it is
// built, so references and pointers into it stay valid until the program ends.
const std::vector<DKSchema>& DKSchemas()
{
    // A local static is built on the first call, and the language makes that first call safe when
    // several threads arrive together. Building it here also avoids any dependence on the order in
    // which globals of other source files are set up.
    static const std::vector<DKSchema> schemas = Make();
    return schemas;
}

// Returns a pointer into the shared list, which the caller must not delete. The task id is not an
// index into the list: the ids have gaps, and the effects use 1007.
const DKSchema* DKFindSchema(int32_t taskId)
{
    // The search goes in the order in which Make pushed the tables, so if two tables had the same
    // task id, the later one could not be found. A new table needs an id of its own.
    for (const DKSchema& schema : DKSchemas())
        if (schema.mTaskId == taskId) return &schema;
    // An id with no table is not treated as an error here; the caller gets null and has to test
    // for it before using the result.
    return nullptr;
}
