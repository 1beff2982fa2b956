#pragma once
// The similar images screen: a session of its own over the similar-images scanner (Pictures,
// Desktop and Downloads), shown as a gallery of groups. GUI thread only.
#include <QWidget>

#include <memory>

namespace ovra {

class ModuleSessionViewModel;
struct PageContext;

class SimilarImagesPage : public QWidget {
    Q_OBJECT
public:
    explicit SimilarImagesPage(const PageContext& context, QWidget* parent = nullptr);
    ~SimilarImagesPage() override;

    const std::shared_ptr<ModuleSessionViewModel>& session() const { return session_; }

private:
    std::shared_ptr<ModuleSessionViewModel> session_;
};

} // namespace ovra
