#include "data/const.h"

namespace zelvint {

const std::vector<Const::SheetData>& Const::BaseSheetNameList() {
    static const std::vector<SheetData> list = {
        SheetData(std::string(AvatarDataSheet)),       SheetData(std::string(StageDataSheet)),
        SheetData(std::string(GimmickGroupDataSheet)), SheetData(std::string(BackgroundDataSheet)),
        SheetData(std::string(ResultFoodDataSheet)),
    };
    return list;
}

const std::vector<Const::SheetData>& Const::LanguageSheetNameList() {
    static const std::vector<SheetData> list = [] {
        std::vector<SheetData> l;
        for (std::string_view n : {LangJapanDataSheet, LangEnglishDataSheet, LangChineseTraditionaldDataSheet,
                                   LangChineseSimplifiedDataSheet, UILangJapanDataSheet, UILangEnglishDataSheet,
                                   UILangChineseTraditionaldDataSheet, UILangChineseSimplifiedDataSheet})
            l.emplace_back(std::string(n), "LanguageData");
        return l;
    }();
    return list;
}

}  // namespace zelvint
