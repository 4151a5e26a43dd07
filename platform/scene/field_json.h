#pragma once
// Reading and writing component fields as JSON values, shared by the scene
// loader and the scenario runner. Include only from .cpp files: the JSON
// library is slow to compile.
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/core/registry.h"

namespace engine {

class GameObject;

// Where references in a value point: objects by path, templates and assets by name.
class RefResolver {
public:
    virtual ~RefResolver() = default;
    virtual GameObject* find_object(std::string_view path) = 0;
    virtual TemplateRef find_template(const std::string& name, std::string& error) = 0;
    virtual std::shared_ptr<const void> find_asset(const std::string& kind, const std::string& name,
                                                   std::string& error) = 0;
};

// Writes `value` into the field at `address`. Returns "" or what is wrong,
// prefixed with the JSON path where it is wrong.
std::string json_to_field(const nlohmann::json& value, const FieldInfo& field, void* address,
                          RefResolver& resolver, const std::string& json_path);
// The field's value as JSON (references as object paths, assets by name).
nlohmann::json field_to_json(const FieldInfo& field, const void* address);

} // namespace engine
