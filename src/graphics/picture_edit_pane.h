// CPictureEditPane, the pane that shows a picture at a zoom factor and a quarter-turn rotation
// with scroll bars: tools to scroll by hand, zoom at a point, select or draw marks; fitting,
// copying, saving the picture's bytes and stepping through the pages of a DCX picture. The
// picture viewer window of picture fields and their editor on forms are this pane.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fields/image_ops.h"
#include "runtime/memhandle.h"
#include "windows/pane.h"

namespace picedit {
// Commands.
constexpr int32_t kZoomOut = 803, kZoomIn = 804, kFitHeight = 806, kFitWidth = 807, kFitWhole = 808,
                  kActualSize = 809, kRotate180 = 811, kRotate90 = 812, kRotate270 = 813, kToolHand = 815,
                  kToolZoom = 816, kToolSelect = 817, kNextPage = 820, kPreviousPage = 821, kFreeImage = 823;
// Shape tools reached with the back quote: marker, line, oval, rectangle; the last three draw nothing.
constexpr int32_t kToolMarker = 10000, kToolLine = 10001, kToolOval = 10002, kToolRectangle = 10003,
                  kLastShapeTool = 10006;
constexpr int kMostPages = 1024;
constexpr uint32_t kDCXMagic = 0x3ADE68B1u;
// The largest side of the zoomed picture.
constexpr int kMostZoomedSide = 32767;
}  // namespace picedit

class ZWFile;

class CPictureEditPane : public CInputPane {
public:
    CPictureEditPane();
    ~CPictureEditPane() override;

    // The pane inside parent, with scroll bars.
    int CreateIn(CView* parent, const RECT& rect);

    void UpdateMenus() override;
    int DoCommand(int32_t command) override;
    void DoKey(int character, int keyCode) override;
    void ResizeBy(int dx, int dy) override;
    void MouseDown(int x, int y) override;
    void Draw(const RECT& area) override;
    void AdjustCursor(int x, int y) override;
    // Shift (16) or Control (17) changes what the zoom tool does: the cursor follows at once.
    void ModifierKeysChanged() override;
    void GetFocusRect(RECT* rect) override;
    // The scroll bars' extent: the picture turned and zoomed.
    void GetContentRect(RECT* rect) override;

    // Takes the picture's bytes (the handle variable is cleared) and shows them: for a DCX (codec
    // 10) its page table is read first and page 1 shown. 0, or the reader's status.
    StatusCode SetImageData(MemHandle* handle, int codec);
    // Shows a picture others hold too (the viewer of a picture field); no bytes to save.
    void SetSharedImage(std::shared_ptr<const DecodedImage> image);
    // The DCX page table: 4202 without data, 4203 without the magic; at most 1,024 offsets.
    StatusCode LoadPageTable(MemHandle handle);
    // Page n (1-based) of a DCX: 0, or a status when there is no such page or it does not read.
    StatusCode ShowPage(int n);
    void NextPage();
    void PreviousPage();
    void FirstPage();
    void LastPage();
    int PageCount() const { return pageCount_; }
    int CurrentPage() const { return page_; }

    void FreeImage();
    void SetZoom(float factor);
    void ZoomBy(float ratio);
    void FitHeight();
    void FitWidth();
    void FitWhole();
    float GetZoom() const { return zoom_; }
    void Rotate(int degrees);
    int GetRotation() const { return angle_; }
    int FitMode() const { return fitMode_; }
    int Tool() const { return tool_; }

    // Writes the picture's bytes to a file the user chooses (a temporary file renamed over it):
    // 0, 4109 cancelled, or the failing step's status.
    StatusCode SaveImage();
    // The program's one download file object, placed on first use in the "Download" folder
    // where the other save dialogs start; saves keep it (never disposed).
    static ZWFile* GetSaveFile();
    // The name the save dialog offers and the times the saved file gets (framework seconds since
    // 1904; 0 for now).
    void SetFileRecord(const std::string& name, uint32_t created, uint32_t modified);
    const std::string& FileName() const { return fileName_; }

    // The picture's size turned and zoomed (the content), and turned without zoom.
    RECT ContentBounds() const;
    // Fills `out` (width x height of the rectangle, rows top down) with the view of the content
    // rectangle: what Draw puts on the screen.
    void RenderInto(const RECT& content, uint32_t* out) const;
    const DecodedImage* Image() const { return image_.get(); }
    bool HasData() const { return data_ != 0; }

private:
    StatusCode DecodeCurrent();
    void ContentChanged(bool keepOrigin);
    // A view point (content coordinates) in picture coordinates, and back.
    void ViewToImage(double vx, double vy, double* ix, double* iy) const;
    void ImageToView(double ix, double iy, double* vx, double* vy) const;
    float FitZoom(bool byWidth);
    void ZoomAtPoint(int x, int y);
    void HandScroll(int x, int y);
    void TrackShape(int x, int y);

    std::shared_ptr<const DecodedImage> image_;
    MemHandle data_ = 0;
    int codec_ = 0;
    float zoom_ = 1.0f;
    int angle_ = 0;
    int fitMode_ = 0;
    std::vector<uint32_t> pages_;
    int pageCount_ = 0;
    int page_ = 0;
    int tool_ = picedit::kToolSelect;
    std::string fileName_;
    uint32_t created_ = 0, modified_ = 0;
    int modifierState_ = 0;
    bool fitting_ = false;
    // The pane has asked to be closed because its picture shows nowhere in the view.
    bool closeAsked_ = false;
};

// Picture fields' viewer panes and form editors are picture edit panes (start-up).
void InstallPictureEditHooks();
