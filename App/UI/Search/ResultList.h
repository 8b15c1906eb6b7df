#pragma once

#include "UI/Search/ResultRow.h"

#include <QScrollArea>

#include <cstdint>
#include <optional>
#include <vector>

class QLabel;
class QPropertyAnimation;
class QVBoxLayout;

namespace vesperline {

// A scrolling list of result rows under a header line, with one selected row. A click selects, a
// double click opens, a right click asks for the row's menu; the arrow keys, Home and End move the
// selection. The list only asks: it reports what the user did and shows the selection it is
// given. Rows are kept and refilled as the results change: the rows that can be in view, those
// above them and the selected one before the list is next painted, the rest right after, so new
// results show without waiting for rows below the view. Only the rows in view (and a row either
// side) load their thumbnails.
class ResultList final : public QScrollArea {
    Q_OBJECT

  public:
    static constexpr int rowSpacing = 2;

    explicit ResultList(ResultRow::Services services, QWidget* parent = nullptr);

    // An empty header takes no room.
    void setHeader(const QString& header);
    // The rows to show and the one drawn selected.
    void setHits(const std::vector<ostrel::SearchHit>& hits, std::optional<std::int64_t> selected);
    void setSelected(std::optional<std::int64_t> frameID);
    // How the selected row is brought into view: scrolling as little as needed at once, or to the
    // middle in a short easing-out glide.
    enum class Reveal { nearest, centred };
    static constexpr int centringMilliseconds = 150;
    void revealSelected(Reveal reveal = Reveal::nearest);

    int rowCount() const { return static_cast<int>(hits_.size()); }
    // Rows below the view show their new hit only once the list has been painted with new hits.
    ResultRow* row(int index) const { return rows_[static_cast<std::size_t>(index)]; }

  signals:
    void selectionRequested(std::int64_t frameID);
    void activated(std::int64_t frameID);
    void menuRequested(std::int64_t frameID, const QPoint& globalPosition);

  protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    // How many rows from the top are filled at once: every row that can reach into the view, as
    // no row is shorter than its thumbnail, and the selected one, which may be revealed.
    int rowsBeforePaint() const;
    // Shows hits_[index] in each row from `from` to `to` and hides the rows among them past the hits.
    void fillRows(std::size_t from, std::size_t to);
    int selectedIndex() const;
    void requestIndex(int index);
    void updateThumbnails();

    ResultRow::Services services_;
    QWidget* content_;
    QVBoxLayout* column_;
    QLabel* header_;
    QPropertyAnimation* centring_;
    std::vector<ResultRow*> rows_;
    std::vector<ostrel::SearchHit> hits_;
    // Rows before this one show hits_; the rest are filled by a posted event.
    std::size_t filled_ = 0;
    bool fillPosted_ = false;
    std::optional<std::int64_t> selected_;
};

} // namespace vesperline
