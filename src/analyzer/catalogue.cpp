/*
 * Holds the fixed table of the 20 parameters, built once inside catalogue() and shared by
 * reference. The two helpers read texts from that table: catalogueCodeOf maps a typed code to the
 * table's code, and splitRangeText cuts a range text at its dash. Positions in the array are the
 * positions used for values and bounds elsewhere.
 */
#include "analyzer/catalogue.h"

using namespace Qt::StringLiterals;

namespace cbc {

const std::array<CatalogueEntry, kCatalogueSize> &catalogue()
{
    // Exact texts: note the blank in front of the unit of WBC and MON#, and the blank after P-LCR.
    static const std::array<CatalogueEntry, kCatalogueSize> entries{{
        {u"WBC"_s, u"白细胞"_s, u" x10^9/L"_s, u"4.0-10.0"_s, u"WBC_min"_s, u"WBC_max"_s},
        {u"LYM#"_s, u"淋巴细胞计算绝对值"_s, u"x10^9/L"_s, u"1.2-3.2"_s, u"LYM1_min"_s, u"LYM1_max"_s},
        {u"MON#"_s, u"单核细胞计算绝对值"_s, u" x10^9/L"_s, u"0.3-0.8"_s, u"MON1_min"_s, u"MON1_max"_s},
        {u"GRA#"_s, u"中性粒细胞计算绝对值"_s, u"x10^9/L"_s, u"1.2-6.8"_s, u"GRA1_min"_s, u"GRA1_max"_s},
        {u"LYM%"_s, u"淋巴细胞百分比"_s, u"%"_s, u"20.0-40.0"_s, u"LYM2_min"_s, u"LYM2_max"_s},
        {u"MON%"_s, u"单核细胞百分比"_s, u"%"_s, u"3.0-10.0"_s, u"MON2_min"_s, u"MON2_max"_s},
        {u"GRA%"_s, u"中性粒细胞百分比"_s, u"%"_s, u"50.0-70.0"_s, u"GRA2_min"_s, u"GRA2_max"_s},
        {u"HGB"_s, u"血红蛋白"_s, u"g/L"_s, u"110.0-170.0"_s, u"HGB_min"_s, u"HGB_max"_s},
        {u"MCH"_s, u"红细胞平均血红蛋白量"_s, u"pg"_s, u"27.0-31.0"_s, u"MCH_min"_s, u"MCH_max"_s},
        {u"MCHC"_s, u"红细胞平均血红蛋白浓度"_s, u"g/L"_s, u"320.0-360.0"_s, u"MCHC_min"_s, u"MCHC_max"_s},
        {u"RBC"_s, u"红细胞"_s, u"10^12/L"_s, u"3.0-7.0"_s, u"RBC_min"_s, u"RBC_max"_s},
        {u"HCT"_s, u"红细胞压积"_s, u"%"_s, u"35.0-52.0"_s, u"HCT_min"_s, u"HCT_max"_s},
        {u"MCV"_s, u"红细胞平均体积"_s, u"fL"_s, u"80.0-98.0"_s, u"MCV_min"_s, u"MCV_max"_s},
        {u"RDWSD"_s, u"红细胞分布宽度"_s, u"fL"_s, u"37.0-51.0"_s, u"RDWSD_min"_s, u"RDWSD_max"_s},
        {u"RDWCV"_s, u"红细胞平均宽度变异系数"_s, u"%"_s, u"10.0-15.0"_s, u"RDWCV_min"_s, u"RDWCV_max"_s},
        {u"PLT"_s, u"血小板"_s, u"10^9/L"_s, u"100.0-300.0"_s, u"PLT_min"_s, u"PLT_max"_s},
        {u"PCT"_s, u"血小板压积"_s, u"%"_s, u"0.1-0.3"_s, u"PCT_min"_s, u"PCT_max"_s},
        {u"MPV"_s, u"血小板平均体积"_s, u"fL"_s, u"6.0-11.5"_s, u"MPV_min"_s, u"MPV_max"_s},
        {u"PDW"_s, u"血小板分布宽度"_s, u"fL"_s, u"5.0-20.0"_s, u"PDW_min"_s, u"PDW_max"_s},
        {u"P-LCR "_s, u"大血小板比率"_s, u"%"_s, u"13.0-43.0"_s, u"P_LCR_min"_s, u"P_LCR_max"_s},
    }};
    // The static array is built on the first call, and every later call returns the same array, so
    // callers may keep the reference.
    return entries;
}

std::pair<QString, QString> splitRangeText(const QString &range)
{
    // Only the first dash counts, so the upper text keeps any later dashes; with no dash the whole
    // text is the lower bound and the upper one is empty.
    const qsizetype dash = range.indexOf(u'-');
    if (dash < 0)
        return {range, QString()};
    return {range.left(dash), range.mid(dash + 1)};
}

std::optional<QString> catalogueCodeOf(const QString &typed)
{
    // Both sides are trimmed and compared without regard to case, so " p-lcr" gives "P-LCR"
    // without its blank. All 20 codes differ after trimming, so at most one entry can match.
    for (const CatalogueEntry &entry : catalogue())
        if (entry.code.trimmed().compare(typed.trimmed(), Qt::CaseInsensitive) == 0)
            return entry.code.trimmed();
    return std::nullopt;
}

} // namespace cbc
