// A decrypted sheet's JSON, read as each of the row types in turn.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "data/background_data.h"
#include "data/data_error.h"
#include "data/gimmick_group_data.h"
#include "data/json_helper.h"
#include "data/stage_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const auto& name : zelvint::JsonHelper::RowTypeNames()) {
        // Each type name has its own try, so a DataError from one still lets the others read the
        // same text.
        try {
            zelvint::JsonHelper::GetJsonArray(text, name);
        } catch (const zelvint::DataError&) {
        }
    }
    // A DataError from JsonToArray ends this whole block, so the later row types are reached only
    // when the earlier ones parse.
    try {
        for (const auto& row : zelvint::JsonHelper::JsonToArray<zelvint::StageData>(text)) {
            // The inner try confines a bad id list to its own row; the loop goes on with the next.
            try {
                row.GimmickGroupIdList();
            } catch (const zelvint::DataError&) {
            }
        }
        for (const auto& row : zelvint::JsonHelper::JsonToArray<zelvint::GimmickGroupData>(text)) {
            try {
                row.WhiteList();
            } catch (const zelvint::DataError&) {
            }
        }
        for (const auto& row : zelvint::JsonHelper::JsonToArray<zelvint::BackgroundData>(text)) {
            row.GetColor();
            row.GetSpriteColor();
        }
    } catch (const zelvint::DataError&) {
    }
    return 0;
}
