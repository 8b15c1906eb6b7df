#pragma once

#include "Platform/TextRecognizer.h"

namespace vesperline::platform {

// Recognition with Tesseract's LSTM engine: one engine per thread, one thread inside each engine. What
// the engine prints goes where `TesseractMessages::routeTo` sends it.
class TesseractTextRecognizer final : public TextRecognizer {
  public:
    // How a picture is handed to the engine. Screens show text at 11 to 13 pixels, below the size the
    // engine reads well: enlarged twice and softened, a terminal's bitmap font and small interface
    // type are read far better, and one block of text costs less to lay out than a page, which pays
    // for most of the enlargement (Bench/App/OCRRecallBench).
    struct Reading {
        // Each side of the picture is multiplied by this before recognition (linear interpolation).
        int scale = 2;
        // Half the side of the box the enlarged picture is averaged over afterwards; 0 for none.
        int smoothing = 1;
        // Tesseract's page segmentation mode (tesseract::PageSegMode): 6 is one uniform block of text.
        int pageSegmentation = 6;
    };

    TesseractTextRecognizer();
    explicit TesseractTextRecognizer(Reading reading) : reading_(reading) {}

    std::vector<std::string> supportedLanguages() const override;
    std::vector<TextObservation> recognize(const ostrel::BGRAImageView& image,
                                           const std::optional<ostrel::Rect>& regionOfInterest,
                                           const std::vector<std::string>& languages) override;

  private:
    Reading reading_;
};

} // namespace vesperline::platform
