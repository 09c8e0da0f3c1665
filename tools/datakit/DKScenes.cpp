/*
 * Checks the interface's XML scenes against the data set and adds the good ones to it with their
 * bytes unchanged. DKBuildScenes takes the files in sorted order and gives each text to
 * DKCheckScene, which parses it, checks the root element and lets a Checker walk the elements
 * below. The Checker carries a growing set of tag points, filled first from the root's model and
 * then by each AddModel, so the order of a scene's elements decides which names they may use. The
 * first fault ends the build.
 */
#include "tools/datakit/DKScenes.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <toml++/toml.h>

#include "platform/xml/XmlDocument.h"

namespace fs = std::filesystem;
namespace xml = platform::xml;

namespace {

std::string Lower(std::string s)
{
    for (char& c : s) {
        // tolower is undefined for negative values, so a char above 127 has to go through unsigned
        // char first.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return s;
}

// Keys are compared without case, so the wanted name cannot be looked up directly and each key is
// lowered in turn: "units\\Ship.udf" finds "Units\\ship.UDF".
bool HasFile(const DKFiles& files, const std::string& name)
{
    const std::string wanted = Lower(name);
    return std::any_of(files.begin(), files.end(), [&](const auto& f) { return Lower(f.first) == wanted; });
}

// The tag names of a model's source (data/models/NAME.toml), or none.
std::vector<std::string> ModelTags(const std::string& sourceFolder, const std::string& model)
{
    std::vector<std::string> tags;
    fs::path file = fs::path(sourceFolder) / "models" / (model + ".toml");
    // A missing or unreadable source gives no tags and no error. A scene that uses one of its tags
    // then fails in Checker::Tag.
    if (!fs::exists(file)) {
        return tags;
    }
    try {
        toml::table doc = toml::parse_file(file.string());
        if (const toml::array* list = doc["tag"].as_array()) {
            for (const toml::node& n : *list) {
                if (const toml::table* t = n.as_table()) {
                    if (auto name = (*t)["name"].value<std::string>()) {
                        tags.push_back(*name);
                    }
                }
            }
        }
    } catch (const toml::parse_error&) {
    }
    return tags;
}

// The model of a descriptor's animation 0 (data/units/NAME.toml).
std::string DescriptorModel(const std::string& sourceFolder, const std::string& descriptor)
{
    fs::path file = fs::path(sourceFolder) / "units" / (descriptor + ".toml");
    // A file that cannot be opened throws parse_error too and gives an empty name, for which
    // ModelTags normally finds no tags.
    try {
        toml::table doc = toml::parse_file(file.string());
        if (const toml::array* list = doc["animation"].as_array()) {
            for (const toml::node& n : *list) {
                const toml::table* t = n.as_table();
                // The default of -1 keeps a row without an index from passing as animation 0. The
                // first row with index 0 decides.
                if (t != nullptr && (*t)["index"].value<int64_t>().value_or(-1) == 0) {
                    return (*t)["model"].value<std::string>().value_or("");
                }
            }
        }
    } catch (const toml::parse_error&) {
    }
    return {};
}

// Walks one scene. Children calls AddModel and AddEffect, which call Children again for their own
// contents. A false result has its reason in error already, so callers just pass it on. The
// references point to the caller's data, so a Checker must not outlive the call that made it.
struct Checker {
    const std::string& source;
    const std::string& name;
    const DKFiles& files;
    // Names are only added, so a tag stays known to all elements after the one that brought it.
    // Case counts here, unlike in HasFile.
    std::set<std::string> tags;
    std::string error;

    bool Fail(const xml::Node& at, const std::string& what)
    {
        error = name + ":" + std::to_string(at.GetLine()) + ": " + what;
        return false;
    }
    // An absent attribute passes; only a name that is given must be known already.
    bool Tag(const xml::Node& e, const char* attribute)
    {
        auto v = e.GetAttribute(attribute);
        if (v && tags.count(*v) == 0) {
            return Fail(e, std::string(attribute) + " names the tag point \"" + *v + "\", which is not defined before");
        }
        return true;
    }
    // Position and Direction are checked before AddModel adds the element's own tags, so a model
    // cannot be placed at one of its own tag points, only at those of the root or of models before
    // it.
    bool Children(const xml::Node& e, std::initializer_list<const char*> allowed)
    {
        for (xml::Node c = e.GetFirstChild(); !c.IsEmpty(); c = c.GetNextSibling()) {
            if (!c.IsElement()) {
                return Fail(c, "only elements may stand inside " + std::string(e.GetTagName()));
            }
            std::string tag(c.GetTagName());
            if (std::find_if(allowed.begin(), allowed.end(), [&](const char* a) { return tag == a; }) ==
                allowed.end()) {
                return Fail(c, tag + " may not stand inside " + std::string(e.GetTagName()));
            }
            if (!Tag(c, "Position") || !Tag(c, "Direction")) {
                return false;
            }
            // Only AddModel, AddEffect and CameraOpenTransition have their contents walked; the
            // children of other elements are not looked at.
            if (tag == "AddModel" && !AddModel(c)) {
                return false;
            }
            if (tag == "AddEffect" && !AddEffect(c)) {
                return false;
            }
            if (tag == "CameraOpenTransition" && !Children(c, {"CameraWaypoint"})) {
                return false;
            }
        }
        return true;
    }
    bool AddModel(const xml::Node& e)
    {
        std::string udf = e.GetAttribute("UDFFileName").value_or("");
        if (udf.empty() || !HasFile(files, "units\\" + udf + ".udf")) {
            return Fail(e, "the unit descriptor \"" + udf + "\" is not in the data set");
        }
        // The tags get the descriptor's name in front: tag Mast of descriptor Ship becomes
        // "Ship_Mast", apart from a Mast of another model. They are added before the children are
        // walked, so those can use them.
        for (const std::string& t : ModelTags(source, DescriptorModel(source, udf))) {
            tags.insert(udf + "_" + t);
        }
        return Children(e, {"PlayAnimation", "Shadow", "AmbientLight", "PointLight", "DirectionalLight", "RecordData",
                            "ReadData"});
    }
    bool AddEffect(const xml::Node& e)
    {
        std::string edf = e.GetAttribute("EDFFileName").value_or("");
        // Effect classes are checked once the data set has any.
        bool anyEffects = std::any_of(files.begin(), files.end(),
                                      [](const auto& f) { return Lower(f.first).rfind("effects\\", 0) == 0; });
        // An empty name always fails. Without any file below "effects\\" in the data set, any
        // other name passes.
        if (edf.empty() || (anyEffects && !HasFile(files, "effects\\" + edf + ".edf"))) {
            return Fail(e, "the effect \"" + edf + "\" is not in the data set");
        }
        return Children(e, {"EffectPosition"});
    }
};

} // namespace

bool DKCheckScene(const std::string& sourceFolder, const std::string& name, const std::string& text,
                  const DKFiles& files, std::string& error)
{
    std::string why;
    auto document = xml::Document::Parse(text.data(), text.size(), why);
    if (!document) {
        error = name + ": " + why;
        return false;
    }
    // The braces fill the members in the order they are declared, so keep the two in step.
    Checker c{sourceFolder, name, files, {}, {}};
    xml::Node root = document->GetDocumentElement();
    if (root.GetTagName() != "Background3DScene") {
        c.Fail(root, "the root element must be Background3DScene");
        error = c.error;
        return false;
    }
    std::string model = root.GetAttribute("TagPointFileName").value_or("");
    if (model.empty() || !HasFile(files, "models\\" + model + ".cem")) {
        c.Fail(root, "the tag-point model \"" + model + "\" is not in the data set");
        error = c.error;
        return false;
    }
    // The root model's tags go in without a prefix and before the walk, so that the first element
    // can already stand at one.
    for (const std::string& t : ModelTags(sourceFolder, model)) {
        c.tags.insert(t);
    }
    if (!c.Children(root, {"AddModel", "Camera", "AddEffect", "AmbientLight", "PointLight", "DirectionalLight",
                           "LinearFog", "ClearScreen", "CameraOpenTransition", "SkyBox"})) {
        error = c.error;
        return false;
    }
    return true;
}

// files is both what the scenes are checked against and where they go, so units, models and
// effects must be in it before this runs. On false, the scenes before the bad one have already
// been added.
bool DKBuildScenes(const std::string& sourceFolder, DKFiles& files, std::string& error)
{
    fs::path folder = fs::path(sourceFolder) / "ui" / "scenes";
    if (!fs::is_directory(folder)) {
        return true;
    }
    std::vector<fs::path> paths;
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::string n = entry.path().filename().string();
        // Takes names ending in ".xml" or ".xml_ns" with something before the ending. The size
        // tests are needed: for a name of three characters, size() - 4 would wrap round to the
        // value rfind returns for not found, and the name would pass.
        if (entry.is_regular_file() && (n.size() > 4 && (n.rfind(".xml") == n.size() - 4 ||
                                                          (n.size() > 7 && n.rfind(".xml_ns") == n.size() - 7)))) {
            paths.push_back(entry.path());
        }
    }
    // Sorted because a directory is listed in no fixed order, so the same scene is the first to
    // fail each run.
    std::sort(paths.begin(), paths.end());
    for (const fs::path& p : paths) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        std::string name = "data/ui/scenes/" + p.filename().string();
        if (!DKCheckScene(sourceFolder, name, text.str(), files, error)) {
            return false;
        }
        const std::string bytes = text.str();
        // The key is the plain file name below "User Interface\\"; an entry already there under
        // exactly that name is replaced.
        files["User Interface\\" + p.filename().string()] = std::vector<uint8_t>(bytes.begin(), bytes.end());
    }
    return true;
}
