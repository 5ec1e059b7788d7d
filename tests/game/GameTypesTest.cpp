// The number fields of every type the game registers, the framework's and the engine's with
// it: a whole-number field always has a range, so a file cannot hand the game a charge, count
// or size that its arithmetic cannot take; and a file with a value just outside a range is
// refused whole, naming the file and the field, while the range's own ends load.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <vector>

#include "engine/core/TypeInfo.h"
#include "engine/data/AssetLibrary.h"
#include "support/WorldFixture.h"

using namespace engine;

namespace {

bool HoldsWholeNumbers(const FieldInfo& field) {
    const FieldShape& shape = field.shape();
    return shape.kind == FieldKind::Int ||
           (shape.kind == FieldKind::List && shape.element->kind == FieldKind::Int);
}

// The numbers just outside the range (none past an open end), and its ends that it holds.
struct Probes {
    std::vector<double> outside, ends;
};

Probes ProbesOf(const FieldInfo& field) {
    const FieldRange& range = *field.range;
    Probes probes;
    auto below = [&](double value) {
        return field.whole ? value - 1 : double(std::nextafter(float(value), -INFINITY));
    };
    auto above = [&](double value) {
        return field.whole ? value + 1 : double(std::nextafter(float(value), INFINITY));
    };
    if (std::isfinite(range.min)) {
        probes.outside.push_back(range.minExcluded ? range.min : below(range.min));
        if (!range.minExcluded) probes.ends.push_back(range.min);
    }
    if (std::isfinite(range.max)) {
        probes.outside.push_back(above(range.max));
        probes.ends.push_back(range.max);
    }
    return probes;
}

class GameTypes : public testing_support::WorldFixture {
protected:
    AssetLibrary& library() { return world().Service<AssetLibrary>(); }

    void Write(const std::string& relative, const std::string& text) {
        std::filesystem::create_directories((tempDir() / relative).parent_path());
        std::ofstream(tempDir() / relative) << text;
    }

    // Reads `value` into `field` of a new `type` from a file of its own: a template holding
    // one component (templates never run handlers), or a data asset. Returns the file's
    // name, and the error it was refused with ("" when it loaded).
    std::pair<std::string, std::string> Read(const TypeInfo& type, const FieldInfo& field,
                                             double value) {
        nlohmann::json number =
            field.whole ? nlohmann::json(int64_t(value)) : nlohmann::json(value);
        nlohmann::json fields = {
            {field.name, field.count ? nlohmann::json::array({number}) : number}};
        std::string name = "Probe" + std::to_string(++_files);
        std::string file;
        try {
            if (type.createComponent) {
                file = "templates/" + name + ".json";
                Write(file,
                      nlohmann::json({{"name", name},
                                      {"components", {{{"type", type.name}, {"fields", fields}}}}})
                          .dump());
                library().Template(name);
            } else {
                file = "data/" + name + ".json";
                Write(file, nlohmann::json({{"type", type.name}, {"fields", fields}}).dump());
                library().Asset(name);
            }
        } catch (const DataError& e) {
            return {file, e.what()};
        }
        return {file, ""};
    }

private:
    int _files = 0;
};

TEST_F(GameTypes, EveryWholeNumberFieldHasARange) {
    for (const TypeInfo* type : TypeRegistry::All())
        for (const FieldInfo& field : type->fields)
            EXPECT_TRUE(!HoldsWholeNumbers(field) || field.range)
                << type->name << "." << field.name << " has no range";
}

TEST_F(GameTypes, AFileJustOutsideARangeIsRefusedNamingTheFileAndTheField) {
    library().SetRoot(tempDir());
    int ranged = 0;
    for (const TypeInfo* type : TypeRegistry::All()) {
        if (!type->createComponent && !type->createAsset) continue;
        for (const TypeInfo* owner = type; owner; owner = owner->base)
            for (const FieldInfo& field : owner->fields) {
                if (!field.range) continue;
                ++ranged;
                Probes probes = ProbesOf(field);
                for (double value : probes.ends) {
                    auto [file, error] = Read(*type, field, value);
                    EXPECT_EQ(error, "") << type->name << "." << field.name << " = " << value;
                }
                for (double value : probes.outside) {
                    auto [file, error] = Read(*type, field, value);
                    std::string place = file + ": (file)." +
                                        (type->createComponent ? "components[0]." : "") +
                                        "fields." + field.name + (field.count ? "[0]" : "") +
                                        ": expected " + field.range->Text(field.whole) + ", got ";
                    EXPECT_EQ(error.rfind(place, 0), 0u)
                        << type->name << "." << field.name << " = " << value << ": " << error;
                }
            }
    }
    EXPECT_GT(ranged, 50);  // the tables were walked, bases included
}

}  // namespace
