// The report's own pictures and style sheet, copied from the program's resources into a report's
// "Images/" folder, and the flags of the countries its IP table showed into "Images/world/".
// Every file is written whole under a temporary name and renamed into place, by the page writer,
// unless the report holds it already as it is.
#include <vector>

#include "core/analysis_data.h"
#include "core/code_tables.h"
#include "data/report_controller.h"
#include "data/report_dated_file.h"
#include "output/html_report.h"
#include "platform/os/base_types.h"
#include "runtime/debuglog.h"
#include "runtime/resource_hooks.h"

const ReportAssetRow ReportAssetTable[25] = {
    {29043, "collapse.png"},    {29044, "expand.png"},       {29045, "footer-bg.png"},  {29046, "footer-cap.png"},
    {29047, "iconcifs.png"},    {29048, "iconcontrol.png"},  {29049, "iconqn.png"},     {29050, "iconfinger.png"},
    {29051, "iconftp.png"},     {29052, "icongateway.png"},  {29053, "iconhourly.png"}, {29054, "iconhttp.png"},
    {29055, "iconimap4.png"},   {29056, "iconip.png"},       {29057, "iconldap.png"},   {29058, "iconnntp.png"},
    {29059, "iconou.png"},      {29060, "iconpop3.png"},     {29061, "iconsmtp.png"},   {29062, "iconsummary.png"},
    {29063, "iconuser.png"},    {29064, "iconvoice.png"},    {29065, "iconwc.png"},     {29066, "main1.png"},
    {29067, "px.png"},
};

namespace {

constexpr int16_t kFirstAssetPicture = 29125;
constexpr int16_t kStyleSheet = 1000;
// The flag shown for "Unknown" and for a country without a picture of its own.
constexpr int16_t kUnknownFlag = 29393;

}  // namespace

bool WriteReportFile(const std::string& name, const void* data, size_t size, std::string* error) {
    return WriteDatedReportFile(name, std::string_view(static_cast<const char*>(data), size), nullptr, error) == 1;
}

namespace {

bool Resource(const char (&type)[5], int16_t id, std::vector<uint8_t>* bytes) {
    bytes->clear();
    return HookedResource(MakeFourCC(type), id, bytes) && !bytes->empty();
}

}  // namespace

bool ExportReportAssets(std::string* error) {
    std::vector<uint8_t> bytes;
    bool ok = true;
    auto copy = [&](const char (&type)[5], int16_t id, const char* name) {
        if (!Resource(type, id, &bytes)) {
            // A missing picture is a build fault; the page would show a hole.
            DebugPrint("Report asset %s (resource %d) is missing\n", name, id);
            if (ok) *error = std::string("The report asset ") + name + " is missing from the program.";
            ok = false;
            return;
        }
        std::string failed;
        const std::string_view held(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        if (!WriteDatedReportFileUnlessSame(std::string("Images/") + name, held, &failed)) {
            if (ok) *error = failed;
            ok = false;
        }
    };
    for (int i = 0; i < 25; ++i) copy("PNGf", static_cast<int16_t>(kFirstAssetPicture + i), ReportAssetTable[i].fileName);
    copy("TEXT", kStyleSheet, "style.css");
    // The navigation column's and the margin's backgrounds.
    copy("JPGr", 1, "leftcolumnbg.jpg");
    copy("PNGr", 1, "margin1-bg.png");
    return ok;
}

bool ExportCountryFlags(std::string* error) {
    AnalysisData& d = Analysis();
    // The flag table is loaded by the first report that needs it, not at every start.
    if (d.CountryFlagTable.GetCount() == 0) LoadCountryFlagTable();
    std::vector<uint8_t> bytes;
    bool ok = true;
    for (const std::string& code : d.CountriesSeen.Keys()) {
        CountryRecord row{};
        int16_t picture = kUnknownFlag;
        if (d.CountryFlagTable.CopyRecordAt(&row, d.CountryFlagTable.Find(code)) && row.pictureId > 0 &&
            row.pictureId <= 32767) {
            picture = static_cast<int16_t>(row.pictureId);
        }
        // A code whose row names no picture (or a picture the program lacks) shows "Unknown".
        if (!Resource("PNGf", picture, &bytes) && !Resource("PNGf", kUnknownFlag, &bytes)) {
            if (ok) *error = "The flag picture of " + code + " is missing from the program.";
            ok = false;
            continue;
        }
        std::string failed;
        const std::string_view held(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        if (!WriteDatedReportFileUnlessSame("Images/world/" + code + ".png", held, &failed)) {
            if (ok) *error = failed;
            ok = false;
        }
    }
    return ok;
}
