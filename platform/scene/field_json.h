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

// A JSON path ("/objects/3/components/0/speed") held as links to its
// parent, so that loading pays for the text only when a message needs it.
// Each part refers to its parent and key: keep them alive while in use.
class JsonPath {
public:
    explicit JsonPath(std::string_view root) : root_(root) {}
    JsonPath(const JsonPath& parent, std::string_view key) : parent_(&parent), root_(key) {}
    JsonPath(const JsonPath& parent, std::size_t index) : parent_(&parent), index_(index), is_index_(true) {}
    std::string str() const;

private:
    const JsonPath* parent_ = nullptr;
    std::string_view root_; // the whole path at the root, else this part's key
    std::size_t index_ = 0;
    bool is_index_ = false;
};

// Writes `value` into the field at `address`. Returns "" or what is wrong,
// prefixed with the JSON path where it is wrong.
std::string json_to_field(const nlohmann::json& value, const FieldInfo& field, void* address,
                          RefResolver& resolver, const std::string& json_path);
std::string json_to_field(const nlohmann::json& value, const FieldInfo& field, void* address,
                          RefResolver& resolver, const JsonPath& json_path);
// The field's value as JSON (references as object paths, assets by name).
nlohmann::json field_to_json(const FieldInfo& field, const void* address);

} // namespace engine
