// The picture dialogs and the boxes: harmless in any folder, one language, nothing kept on disk,
// any name taken, buttons without icons and boxes as wide as their titles.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QComboBox>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QToolButton>
#include <QTreeView>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "forms/dialogs.h"
#include "forms/qt/qt_dialogs.h"
#include "ui_fixture.h"

namespace kovo::uitest {
namespace {

// Ends the test program when the interface thread is stuck where no test code can run again (a
// read that never returns), so a hang fails at once with its reason instead of at the timeout.
class Watchdog {
 public:
  explicit Watchdog(const char* what, std::chrono::seconds limit) : thread_([this, what, limit] {
      std::unique_lock lock(mutex_);
      if (!done_.wait_for(lock, limit, [this] { return released_; })) {
        std::fprintf(stderr, "the interface thread hung: %s\n", what);
        std::_Exit(3);
      }
    }) {}
  ~Watchdog() {
    {
      std::lock_guard lock(mutex_);
      released_ = true;
    }
    done_.notify_all();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  bool released_ = false;
  std::thread thread_;
};

// The caption changes twice: the main window's timer still runs.
void expectTimerTicking(const char* where) {
  for (int tick = 0; tick < 2; ++tick) {
    const std::string before = W(Form1)->windowTitle().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return W(Form1)->windowTitle().toStdString() != before; }, 2000)) << "no tick in " << where;
  }
}

// Every row of the dialog's detailed list, made current one after another (which asks for the
// preview of each) and its type read.
int visitEveryRow(QFileDialog& fd) {
  auto* tree = fd.findChild<QTreeView*>(QStringLiteral("treeView"));
  if (!tree) return -1;
  QAbstractItemModel* model = tree->model();
  const QModelIndex root = tree->rootIndex();
  const int rows = model->rowCount(root);
  for (int r = 0; r < rows; ++r) {
    const QModelIndex name = model->index(r, 0, root);
    tree->setCurrentIndex(name);
    (void)model->data(model->index(r, 2, root)).toString();
  }
  return rows;
}

bool waitForRows(QFileDialog& fd, int atLeast) {
  auto* tree = fd.findChild<QTreeView*>(QStringLiteral("treeView"));
  return tree && QTest::qWaitFor([&] { return tree->model()->rowCount(tree->rootIndex()) >= atLeast; }, 5000);
}

class DialogTest : public UiTest {
 protected:
  // A folder with a FIFO, a socket and a link to /proc/kmsg, each named like a picture.
  std::string hostileFolder() {
    const std::string fifo = dir.file("tubo.bmp");
    EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    socket_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string sock = dir.file("presa.bmp");
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", sock.c_str());
    EXPECT_EQ(::bind(socket_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    std::error_code ec;
    std::filesystem::create_symlink("/proc/kmsg", dir.file("kmsg.bmp"), ec);
    EXPECT_FALSE(ec);
    writePhoto("vera.bmp");
    return dir.path().string();
  }
  void TearDown() override {
    if (socket_ >= 0) ::close(socket_);
    UiTest::TearDown();
  }

 private:
  int socket_ = -1;
};

TEST_F(DialogTest, ProcDevicesFifosAndSocketsLeaveTheProgramRunning) {
  const std::string hostile = hostileFolder();
  const Watchdog watchdog("in the picture dialog", std::chrono::seconds(60));
  answerCancel([&](QFileDialog& fd) {
    fd.setViewMode(QFileDialog::Detail);
    auto* nameEdit = fd.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(nameEdit, nullptr);
    for (const std::string& folder : {std::string("/proc"), hostile, std::string("/dev"), std::string("/sys")}) {
      SCOPED_TRACE(folder);
      fd.setDirectory(QString::fromStdString(folder));
      ASSERT_TRUE(waitForRows(fd, 2));
      // Typed as a path too: the name completer lists the folder.
      nameEdit->clear();
      QTest::keyClicks(nameEdit, QString::fromStdString(folder + "/"));
      EXPECT_GE(visitEveryRow(fd), 2);
      expectTimerTicking(folder.c_str());
    }
    // Files that are no pictures at all, typed and selected. (FIFOs, sockets and devices are not
    // listed; typed, they are only names.)
    for (const std::string& file : {std::string("/proc/kmsg"), hostile + "/tubo.bmp", hostile + "/presa.bmp",
                                    hostile + "/kmsg.bmp", std::string("/dev/zero")}) {
      SCOPED_TRACE(file);
      nameEdit->clear();
      QTest::keyClicks(nameEdit, QString::fromStdString(file));
      fd.selectFile(QString::fromStdString(file));
      expectTimerTicking(file.c_str());
    }
  });
  click(Form1->Button1);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(DialogTest, PreviewShowsNothingForWhatIsNoRegularFile) {
  const std::string hostile = hostileFolder();
  answerCancel([&](QFileDialog& fd) {
    auto* preview = fd.findChild<QLabel*>(QString::fromLatin1(forms::kPreviewName));
    ASSERT_NE(preview, nullptr);
    fd.setViewMode(QFileDialog::Detail);
    fd.setDirectory(QString::fromStdString(hostile));
    ASSERT_TRUE(waitForRows(fd, 2));
    auto* tree = fd.findChild<QTreeView*>(QStringLiteral("treeView"));
    const struct {
      const char* name;
      bool preview;
    } cases[] = {{"vera.bmp", true}, {"kmsg.bmp", false}, {"vera.bmp", true}};
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      QModelIndex found;
      for (int r = 0; r < tree->model()->rowCount(tree->rootIndex()); ++r) {
        const QModelIndex i = tree->model()->index(r, 0, tree->rootIndex());
        if (i.data().toString().toStdString() == c.name) found = i;
      }
      ASSERT_TRUE(found.isValid());
      tree->setCurrentIndex(found);
      EXPECT_EQ(!preview->pixmap().isNull(), c.preview);
    }
  });
  click(Form1->Button1);
}

// The texts the user reads in a dialog, by the object names Qt gives its parts.
struct DialogText {
  const char* part;
  const char* open;
  const char* save;
};

TEST_F(DialogTest, DialogsSpeakItalianThroughout) {
  ASSERT_STREQ(std::getenv("LC_ALL"), "C.UTF-8") << "the system's language is pinned to one that is not Italian";
  const DialogText texts[] = {
      {"title", "Apri", "Salva come"},
      {"lookInLabel", "Cerca in:", "Cerca in:"},
      {"fileNameLabel", "&Nome del file:", "&Nome del file:"},
      {"fileTypeLabel", "File di tipo:", "File di tipo:"},
      {"accept", "&Apri", "&Salva"},
      {"cancel", "Annulla", "Annulla"},
      {"backButton", "Indietro", "Indietro"},
      {"toParentButton", "Cartella superiore", "Cartella superiore"},
      {"newFolderButton", "Crea nuova cartella", "Crea nuova cartella"},
      {"detailModeButton", "Vista dettagliata", "Vista dettagliata"},
      {"columns", "Nome|Dimensione|Tipo|Data di modifica", "Nome|Dimensione|Tipo|Data di modifica"},
      {"types", "Cartella|Immagine Windows BMP", "Cartella|Immagine Windows BMP"},
      // 54 + 30 rows of 60 bytes: 1,854 bytes, with the decimal comma.
      {"size", "1,81 KiB", "1,81 KiB"},
      {"date", "", ""},
  };
  std::filesystem::create_directory(dir.file("cartella"));
  writePhoto("foto.bmp");
  auto readTexts = [&](QFileDialog& fd, bool open) {
    fd.setViewMode(QFileDialog::Detail);
    fd.setDirectory(QString::fromStdString(dir.path().string()));
    ASSERT_TRUE(waitForRows(fd, 2));
    auto* tree = fd.findChild<QTreeView*>(QStringLiteral("treeView"));
    auto* buttons = fd.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    ASSERT_NE(buttons, nullptr);
    for (const DialogText& t : texts) {
      SCOPED_TRACE(std::string(t.part) + (open ? " (open)" : " (save)"));
      const std::string part = t.part;
      QString shown;
      if (part == "title") {
        shown = fd.windowTitle();
      } else if (part == "accept") {
        shown = buttons->button(open ? QDialogButtonBox::Open : QDialogButtonBox::Save)->text();
      } else if (part == "cancel") {
        shown = buttons->button(QDialogButtonBox::Cancel)->text();
      } else if (part == "columns") {
        QStringList names;
        for (int c = 0; c < tree->model()->columnCount(); ++c)
          names << tree->model()->headerData(c, Qt::Horizontal).toString();
        shown = names.join(QLatin1Char('|'));
      } else if (part == "types") {
        QStringList types;
        for (const char* name : {"cartella", "foto.bmp"})
          for (int r = 0; r < tree->model()->rowCount(tree->rootIndex()); ++r)
            if (tree->model()->index(r, 0, tree->rootIndex()).data().toString() == QLatin1String(name))
              types << tree->model()->index(r, 2, tree->rootIndex()).data().toString();
        shown = types.join(QLatin1Char('|'));
      } else if (part == "size" || part == "date") {
        for (int r = 0; r < tree->model()->rowCount(tree->rootIndex()); ++r)
          if (tree->model()->index(r, 0, tree->rootIndex()).data().toString() == QLatin1String("foto.bmp"))
            shown = tree->model()->index(r, part == "size" ? 1 : 3, tree->rootIndex()).data().toString();
        if (part == "date") {
          // Day, month and year in Italy's order, whatever the system's.
          const QDateTime modified = QFileInfo(QString::fromStdString(dir.file("foto.bmp"))).lastModified();
          EXPECT_EQ(shown, QLocale(QLocale::Italian, QLocale::Italy).toString(modified, QLocale::ShortFormat));
          EXPECT_NE(shown, QLocale::system().toString(modified, QLocale::ShortFormat)) << "the pinned locale's format";
          shown.clear();
        }
      } else if (auto* label = fd.findChild<QLabel*>(QString::fromStdString(part))) {
        shown = label->text();
      } else if (auto* tool = fd.findChild<QToolButton*>(QString::fromStdString(part))) {
        shown = tool->toolTip();
      } else {
        ADD_FAILURE() << "no part " << part;
      }
      EXPECT_EQ(shown.toStdString(), open ? t.open : t.save);
    }
  };
  answerCancel([&](QFileDialog& fd) { readTexts(fd, true); });
  click(Form1->Button1);
  answerCancel([&](QFileDialog& fd) { readTexts(fd, false); });
  chooseMenu(Form1->File1, Form1->Salvacome1);
}

// The width a list column needs for its widest cell, which QTreeView keeps to itself.
struct ColumnHint : QTreeView {
  using QTreeView::sizeHintForColumn;
};

TEST_F(DialogTest, SizeAndTypeColumnsAreWideEnoughForWhatTheyShow) {
  writePhoto("una-foto-piuttosto-grande.bmp", 300, 400);
  std::filesystem::create_directory(dir.file("cartella"));
  answerCancel([&](QFileDialog& fd) {
    fd.setViewMode(QFileDialog::Detail);
    fd.setDirectory(QString::fromStdString(dir.path().string()));
    ASSERT_TRUE(waitForRows(fd, 2));
    auto* tree = fd.findChild<QTreeView*>(QStringLiteral("treeView"));
    // The sizes and types arrive from the list's gathering thread.
    QTest::qWait(300);
    for (int column : {1, 2, 3}) {
      SCOPED_TRACE(tree->model()->headerData(column, Qt::Horizontal).toString().toStdString());
      EXPECT_GE(tree->header()->sectionSize(column), (tree->*(&ColumnHint::sizeHintForColumn))(column));
    }
  });
  click(Form1->Button1);
}

// Opened on a folder, the detailed list shows every column whole.
TEST_F(DialogTest, TheListShowsEveryColumnWholeWhenItOpens) {
  writePhoto("una-foto-dal-nome-piuttosto-lungo-per-la-colonna.bmp", 300, 400);
  std::filesystem::create_directory(dir.file("cartella"));
  answerCancel([&](QFileDialog& fd) {
    fd.setDirectory(QString::fromStdString(dir.path().string()));
    ASSERT_TRUE(waitForRows(fd, 2));
    auto* tree = fd.findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_TRUE(tree->isVisible()) << "the dialog opens on its detailed list";
    QTest::qWait(300);  // the sizes, types and dates arrive from the list's gathering thread
    EXPECT_LE(tree->header()->length(), tree->viewport()->width())
        << "the last columns are cut: " << tree->header()->length() << " in " << tree->viewport()->width();
    EXPECT_TRUE(fd.screen()->availableGeometry().contains(fd.frameGeometry()));
  });
  click(Form1->Button1);
}

// A folder's path typed and Enter: the dialog moves there and empties the name field, so the
// next folder typed is taken by itself.
TEST_F(DialogTest, TypingAFolderMovesThereAndEmptiesTheName) {
  const std::string first = dir.file("prima"), second = dir.file("seconda");
  std::filesystem::create_directory(first);
  std::filesystem::create_directory(second);
  answerCancel([&](QFileDialog& fd) {
    auto* name = fd.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    fd.setDirectory(QString::fromStdString(dir.path().string()));
    ASSERT_TRUE(waitForRows(fd, 2));
    // The second as typed with its closing slash.
    for (const std::string& folder : {first, second}) {
      SCOPED_TRACE(folder);
      QTest::keyClicks(name, QString::fromStdString(folder == second ? folder + "/" : folder));
      if (QCompleter* c = name->completer(); c && c->popup()) c->popup()->hide();
      QTest::keyClick(name, Qt::Key_Return);
      EXPECT_TRUE(QTest::qWaitFor([&] { return fd.directory().absolutePath().toStdString() == folder; }, 2000))
          << "in " << fd.directory().absolutePath().toStdString();
      EXPECT_TRUE(fd.isVisible());
      EXPECT_EQ(name->text().toStdString(), "");
    }
  });
  click(Form1->Button1);
  EXPECT_EQ(Form1->Edit7->text(), "C:\\windows\\nuvole.bmp");
}

// A filter that hides the previewed file takes its preview away; one that shows it keeps it.
TEST_F(DialogTest, AFilterThatHidesThePreviewedFileClearsThePreview) {
  writePhoto("foto.bmp");
  answerCancel([&](QFileDialog& fd) {
    fd.setDirectory(QString::fromStdString(dir.path().string()));
    ASSERT_TRUE(waitForRows(fd, 1));
    auto* preview = fd.findChild<QLabel*>(QString::fromLatin1(forms::kPreviewName));
    auto* types = fd.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    ASSERT_NE(types, nullptr);
    struct Case {
      int filter;
      bool previewed;
    };
    for (const Case c : {Case{1, true}, Case{2, false}, Case{4, false}}) {
      SCOPED_TRACE(types->itemText(c.filter).toStdString());
      types->setCurrentIndex(0);
      ASSERT_TRUE(waitForRows(fd, 1));
      // The user clicks the file in the list.
      auto* view = fd.findChild<QTreeView*>(QStringLiteral("treeView"));
      ASSERT_TRUE(QTest::qWaitFor([&] {
        const QModelIndex root = view->rootIndex();
        for (int r = 0; r < view->model()->rowCount(root); ++r) {
          const QModelIndex i = view->model()->index(r, 0, root);
          if (i.data().toString() != QStringLiteral("foto.bmp")) continue;
          QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(i).center());
          return !preview->pixmap().isNull();
        }
        return false;
      }, 3000)) << "no preview of the file clicked";
      types->setCurrentIndex(c.filter);
      QTest::qWait(50);
      EXPECT_EQ(!preview->pixmap().isNull(), c.previewed);
    }
  });
  click(Form1->Button1);
}

// Any name typed is taken; what it names fails when the preview loads it, and nothing waits.
TEST_F(DialogTest, OpenDialogTakesAnyNameAndTheLoadThenFails) {
  hostileFolder();
  const struct {
    const char* name;
    const char* box;
  } cases[] = {{"vera.bmp", nullptr}, {"non-esiste.bmp", "Cannot open file %s."},
               {"tubo.bmp", "Cannot open file %s."},
               {"presa.bmp", "Cannot open file %s."},
               {"kmsg.bmp", "Bitmap image is not valid."}};
  const Watchdog watchdog("loading what the open dialog took", std::chrono::seconds(60));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file(c.name);
    ASSERT_TRUE(focus(Form1));
    answerWithFile(path);
    click(Form1->Button1);
    EXPECT_EQ(Form1->Edit7->text(), path);
    if (!c.box) continue;
    boxes.clear();
    W(Form2)->hide();
    click(Form1->Button2);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !boxes.empty(); }, 2000));
    std::string expected = c.box;
    if (const auto at = expected.find("%s"); at != std::string::npos) expected.replace(at, 2, path);
    EXPECT_EQ(boxes[0].text, expected);
  }
}

TEST_F(DialogTest, DialogsKeepNothingInTheUsersSettings) {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  ASSERT_NE(config, nullptr) << "the test program gives the run a settings folder of its own";
  ASSERT_TRUE(std::filesystem::is_empty(config));
  const std::string photo = writePhoto("foto.bmp");
  answerWithFile(photo);
  click(Form1->Button1);
  ASSERT_EQ(Form1->Edit7->text(), photo);
  answerCancel();
  chooseMenu(Form1->File1, Form1->Salvacome1);
  std::vector<std::string> written;
  for (const auto& e : std::filesystem::recursive_directory_iterator(config)) written.push_back(e.path().string());
  EXPECT_TRUE(written.empty()) << "first: " << written.front();
}

// A style that, as some desktops' do, puts icons on dialog buttons.
class IconButtonsStyle : public QProxyStyle {
 public:
  IconButtonsStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* data) const override {
    if (hint == SH_DialogButtonBox_ButtonsHaveIcons) return 1;
    return QProxyStyle::styleHint(hint, option, widget, data);
  }
};

TEST_F(DialogTest, BoxesAreWideEnoughForTheirTitleAndTheirButtonsCarryNoIcon) {
  QApplication::setStyle(new IconButtonsStyle);
  ASSERT_FALSE(QApplication::style()->standardIcon(QStyle::SP_DialogOkButton).isNull());
  click(W(Form1->RadioGroup1)->button(2));  // "Non oso pensarci....": a short message
  forms::ShowError("x");
  bool dialogButtonIcons = true;
  answerCancel([&](QFileDialog& fd) {
    dialogButtonIcons = false;
    for (QAbstractButton* b : fd.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->buttons())
      dialogButtonIcons = dialogButtonIcons || !b->icon().isNull();
  });
  click(Form1->Button1);
  EXPECT_FALSE(dialogButtonIcons) << "the file dialog's buttons carry icons";
  ASSERT_EQ(boxes.size(), 2u);
  QFont titleFont = QFontDatabase::systemFont(QFontDatabase::TitleFont);
  titleFont.setBold(true);
  const int title = QFontMetrics(titleFont).horizontalAdvance(QString::fromUtf8(kTitle));
  for (const SeenBox& b : boxes) {
    SCOPED_TRACE(b.text);
    EXPECT_FALSE(b.buttonIcons);
    // The title, and room for a title bar's buttons beside it.
    EXPECT_GE(b.width, title + 100);
  }
}

}  // namespace
}  // namespace kovo::uitest
