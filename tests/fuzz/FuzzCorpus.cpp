// The fuzz targets' helper: `fuzz_corpus dictionary` prints a libFuzzer dictionary of the
// names data files use (types, fields and operations from the type tables, and the files'
// own keys); `fuzz_corpus seeds TARGET FOLDER` copies the shipped and test data files that
// suit TARGET (and its regression inputs) into FOLDER.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>

#include "FuzzTargets.h"
#include "engine/core/TypeInfo.h"

namespace fs = std::filesystem;

namespace {

const fs::path SOURCE = CHARGELINE_SOURCE_DIR;

// Prints one dictionary entry. The JSON quotes are part of the token, so they are added before
// escaping: id comes out as "\"id\"", and a mutation inserts a complete JSON string rather than
// bare letters.
void Word(const std::string& word) {
    std::string escaped;
    for (char c : "\"" + word + "\"") {
        if (c == '"' || c == '\\') escaped += '\\';
        escaped += c;
    }
    std::printf("\"%s\"\n", escaped.c_str());
}

int Dictionary() {
    // A set, so a field name shared by several types is printed once and the output order does not
    // depend on the order of registration.
    std::set<std::string> words = {
        "objects",   "id",     "name",       "tag",       "active",  "transform", "position",
        "euler",     "scale",  "components", "type",      "fields",  "children",  "template",
        "overrides", "ref",    "asset",      "primitive", "enabled", "target",    "operation",
        "argument",  "scenes", "Box",        "Sphere",    "Quad",    "Untagged",  "MainCamera"};
    // The registry has to be filled before this loop runs, which is why main registers the types
    // before it looks at the command.
    for (const engine::TypeInfo* type : engine::TypeRegistry::All()) {
        words.insert(type->name);
        for (const engine::FieldInfo& field : type->fields)
            words.insert(field.name);
        for (const engine::OperationInfo& operation : type->operations)
            words.insert(operation.name);
    }
    for (const std::string& word : words)
        Word(word);
    // These tokens bypass Word because they are not JSON strings: they are pieces of input
    // scripts, numbers at or past the limits of common types, and bare JSON syntax. A dictionary
    // entry must stay on one line, so the token that starts with a newline is printed with \x0a in
    // its place.
    for (const char* word : {"frame ", "time ", " down ", " move ", " up ", "\n# ", "1e400", "-0",
                             "18446744073709551615", "2147483648", "3.5e38", "null", "[", "{"})
        std::printf("\"%s\"\n", std::string(word) == "\n# " ? "\\x0a# " : word);
    return 0;
}

// Binary mode keeps the bytes as they are on disk, so a seed is an exact copy of its file. A file
// that cannot be opened gives an empty string, not an error.
std::string Read(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Every file under the shipped and test folders whose parent folder is `folder` (or, with
// an empty folder, whose name is `fileName`).
std::vector<fs::path> DataFiles(const std::string& folder, const std::string& fileName = "") {
    std::vector<fs::path> found;
    for (const char* top : {"assets", "tests"})
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(SOURCE / top)) {
            if (!entry.is_regular_file()) continue;
            const fs::path& path = entry.path();
            // Only the immediate parent folder is compared, so a file in a subfolder of "scenes"
            // does not count as a scene. The .json check applies to the folder search alone; a
            // search by name takes the exact file name.
            bool wanted = fileName.empty() ? path.parent_path().filename() == folder &&
                                                 path.extension() == ".json"
                                           : path.filename() == fileName;
            if (wanted) found.push_back(path);
        }
    return found;
}

int Seeds(const std::string& target, const fs::path& out) {
    if (!fuzzing::FindTarget(target)) {
        std::fprintf(stderr, "fuzz_corpus: no target \"%s\"\n", target.c_str());
        return 2;
    }
    fs::create_directories(out);
    int count = 0;
    auto add = [&](const std::string& bytes) {
        std::ofstream(out / ("seed-" + std::to_string(count++)), std::ios::binary) << bytes;
    };
    std::vector<fs::path> files;
    if (target == "scene" || target == "scene-roundtrip") files = DataFiles("scenes");
    if (target == "data-asset") files = DataFiles("data");
    if (target == "build-list") files = DataFiles("", "build.json");
    for (const fs::path& file : files)
        add(Read(file));
    // The shipped levels and templates, compact: the longer levels pass -max_len written out.
    // Each level also made quick to play through, so the frames a target plays reach its end.
    if (target == "level")
        for (const fs::directory_entry& entry : fs::directory_iterator(SOURCE / "assets/scenes"))
            if (entry.path().stem().string().rfind("Level", 0) == 0) {
                std::string text = Read(entry.path());
                add(nlohmann::json::parse(text).dump());
                add(fuzzing::QuickToPlay(text));
            }
    if (target == "level-template")
        for (const fs::directory_entry& entry : fs::directory_iterator(SOURCE / "assets/templates"))
            add(entry.path().stem().string() + "\n" +
                nlohmann::json::parse(Read(entry.path())).dump());
    if (target == "template")  // every object of every scene is a template's body
        for (const fs::path& file : DataFiles("scenes")) {
            nlohmann::json scene = nlohmann::json::parse(Read(file), nullptr, false);
            if (scene.is_object() && scene.contains("objects") && scene["objects"].is_array())
                for (const nlohmann::json& object : scene["objects"])
                    add(object.dump(2));
        }
    for (const char* folder : {"tests/fuzz/seeds", "tests/fuzz/regressions"}) {
        fs::path own = SOURCE / folder / target;
        if (fs::is_directory(own))
            for (const fs::directory_entry& entry : fs::directory_iterator(own))
                add(Read(entry.path()));
    }
    std::printf("%d seeds for %s in %s\n", count, target.c_str(), out.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    fuzzing::RegisterTypes();
    std::string command = argc > 1 ? argv[1] : "";
    if (command == "dictionary" && argc == 2) return Dictionary();
    if (command == "seeds" && argc == 4) return Seeds(argv[2], argv[3]);
    std::fprintf(stderr, "usage: fuzz_corpus dictionary | fuzz_corpus seeds TARGET FOLDER\n");
    return 2;
}
