// The window's questions (replace a file, save before closing), behind a
// seam that tests answer, as the presenter is for the boxes.
#pragma once

#include <QString>

class QWidget;

namespace krel::timing {

enum class Answer { Yes, No, Cancel };

// Asks the text with Yes and No, or with Yes, No and Cancel; Esc answers
// Cancel where it is offered, else No.
Answer Ask(QWidget* owner, const QString& text, bool with_cancel);

class Questioner {
 public:
  virtual ~Questioner() = default;
  virtual Answer Ask(QWidget* owner, const QString& text, bool with_cancel) = 0;
};
// Installs a questioner (not owned); nullptr brings back the standard box.
void SetQuestioner(Questioner* questioner) noexcept;

}  // namespace krel::timing
