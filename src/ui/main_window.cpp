// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main_window.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTimer>

#include <algorithm>

#include "app/handlers.h"
#include "app/stop_question.h"
#include "platform/stop_request.h"
#include "ui/about_window.h"
#include "ui/scan_window.h"
#include "ui/twips.h"

// The pictures are compiled into this static library; make sure they are registered even when
// the linker would drop the library's resource initialiser.
static void initPictures()
{
    Q_INIT_RESOURCE(resources);
}

namespace tw {

namespace {

QString q(const std::string &s)
{
    return QString::fromStdString(s);
}

QStringList toList(const std::vector<std::string> &items)
{
    QStringList l;
    for (const auto &i : items)
        l << q(i);
    return l;
}

// Every control gets its own font, so that a frame's bold caption does not pass to its children.
void applyFont(QWidget *w, const Control &c)
{
    QFont f = controlFont();
    f.setBold(c.bold); // set either way: an unset weight would be taken from the frame
    if (c.fontSize > 0)
        f.setPointSizeF(c.fontSize);
    w->setFont(f);
}

} // namespace

MainWindow::MainWindow(MainForm &form, QWidget *parent) : QWidget(parent), form_(form)
{
    initPictures();
    setObjectName(QStringLiteral("main_form"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(q(form_.caption));
    setWindowIcon(QIcon(QStringLiteral(":/icon.png")));
    setFixedSize(px(form_.width), px(form_.height));
    setFont(controlFont());
    build();
    bindHandlers();
    form_.refresh = [this] {
        push();
        QCoreApplication::processEvents();
    };
    push();
    if (auto *screen = QGuiApplication::primaryScreen()) {
        const QRect r = screen->availableGeometry();
        move(r.center() - rect().center());
    }
}

MainWindow::~MainWindow()
{
    form_.refresh = nullptr;
    delete about_;
    delete scan_;
}

QWidget *MainWindow::widget(const std::string &controlName) const
{
    auto it = widgets_.find(controlName);
    return it == widgets_.end() ? nullptr : it->second;
}

void MainWindow::build()
{
    // The banner across the top and the line under it.
    auto *banner = new QLabel(this);
    banner->setObjectName(QStringLiteral("Picture1"));
    banner->setPixmap(QPixmap(QStringLiteral(":/banner.png")));
    banner->setGeometry(pxRect(0, 0, 9135, 975));
    auto *line = new QFrame(this);
    line->setObjectName(QStringLiteral("Line1"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(px(120), px(960) - 1, px(9000) - px(120), 2);

    // Frames first, so that the controls inside them find their parent.
    for (Control *c : form_.controls()) {
        QWidget *parent = this;
        if (!c->parent.empty())
            parent = widgets_.at(c->parent);
        QWidget *w = nullptr;
        switch (c->kind) {
        case ControlKind::Frame: {
            auto *g = new QGroupBox(q(c->text), parent);
            w = g;
            break;
        }
        case ControlKind::Label: {
            auto *l = new QLabel(parent);
            if (c->centred)
                l->setAlignment(Qt::AlignCenter);
            else if (c->name == "xvcd_video_bitrate" || c->name == "xvcd_audio_bitrate")
                // The rate sits at the right of its place, clear of its caption in any font.
                l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            else
                l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            w = l;
            break;
        }
        case ControlKind::TextBox: {
            auto *e = new QLineEdit(parent);
            e->setReadOnly(c->locked);
            w = e;
            break;
        }
        case ControlKind::ComboBox: {
            auto *b = new QComboBox(parent);
            b->setEditable(true);
            b->setInsertPolicy(QComboBox::NoInsert);
            // Only a pick from the list is a choice. Left alone, the box turns a typed (or
            // restored) text that equals an item into a pick when the focus leaves it or on
            // Return, and that would run the box's handler.
            QObject::disconnect(b->lineEdit(), &QLineEdit::editingFinished, b, nullptr);
            // What is typed stays as typed: no completion from the list's items ("S" stays "S").
            b->setCompleter(nullptr);
            b->setMaxVisibleItems(10);
            if (c->grey) {
                QPalette pal = b->palette();
                pal.setColor(QPalette::Base, QColor(224, 224, 224));
                b->setPalette(pal);
                b->lineEdit()->setPalette(pal);
            }
            w = b;
            break;
        }
        case ControlKind::CheckBox:
            w = new QCheckBox(parent);
            break;
        case ControlKind::Button:
            w = new QPushButton(parent);
            break;
        case ControlKind::ProgressBar:
            w = new QProgressBar(parent);
            break;
        }
        w->setObjectName(q(c->name));
        w->setGeometry(pxRect(c->left, c->top, c->width, c->height));
        applyFont(w, *c);
        widgets_[c->name] = w;
    }

    // The whole run's progress bar, under the step labels: a slim bar with its figures in a
    // small font, like the window's other captions.
    auto *bar = new QProgressBar(this);
    const Control &pb = form_.ProgressBar1;
    bar->setObjectName(q(pb.name));
    bar->setGeometry(pxRect(pb.left, pb.top, pb.width, pb.height));
    bar->setRange(0, 100);
    bar->setAlignment(Qt::AlignCenter);
    QFont small = controlFont();
    small.setPointSizeF(7);
    bar->setFont(small);
    bar->setVisible(pb.visible);
    widgets_[pb.name] = bar;

    timer1_ = new QTimer(this);
    timer1_->setObjectName(q(form_.Timer1.name));
}

void MainWindow::bindHandlers()
{
    // Typed combo texts and check boxes go straight into the state.
    for (Control *c : form_.controls()) {
        QWidget *w = widgets_.at(c->name);
        if (auto *b = qobject_cast<QComboBox *>(w)) {
            connect(b, &QComboBox::editTextChanged, this, [this, c](const QString &t) {
                if (!pushing_)
                    c->text = t.toStdString();
            });
        } else if (auto *k = qobject_cast<QCheckBox *>(w)) {
            connect(k, &QCheckBox::toggled, this, [this, c](bool on) {
                if (!pushing_)
                    c->checked = on;
            });
        }
    }

    // A pick from a list: the item becomes the text, then the control's Click handler.
    const std::map<std::string, void (*)(MainForm &)> comboHandlers = {
        {"Chain", &Chain_Click},
        {"encodeing_type", &encodeing_type_Click},
        {"xvcd_cd_type", &xvcd_cd_type_Click},
        {"xvcd_cd_ammount", &xvcd_cd_ammount_Click},
        {"Combo5", &Combo5_Click},
    };
    for (Control *c : form_.controls()) {
        auto *b = qobject_cast<QComboBox *>(widgets_.at(c->name));
        if (!b)
            continue;
        auto it = comboHandlers.find(c->name);
        void (*handler)(MainForm &) = it == comboHandlers.end() ? nullptr : it->second;
        connect(b, &QComboBox::activated, this, [this, b, c, handler](int index) {
            if (pushing_)
                return;
            c->listIndex = index;
            c->text = b->itemText(index).toStdString();
            if (handler)
                run(handler);
        });
    }

    const std::map<std::string, void (*)(MainForm &)> buttons = {
        {"Command1", &Command1_Click}, {"Command2", &Command2_Click}, {"Command3", &Command3_Click},
        {"Command4", &Command4_Click}, {"Command5", &Command5_Click}, {"Command6", &Command6_Click},
        {"Command7", &Command7_Click},
    };
    for (const auto &[name, handler] : buttons) {
        auto *b = qobject_cast<QPushButton *>(widgets_.at(name));
        auto h = handler;
        connect(b, &QPushButton::clicked, this, [this, h] { run(h); });
    }

    widgets_.at("Text1")->installEventFilter(this);

    connect(timer1_, &QTimer::timeout, this, [this] { run(&Timer1_Timer); });
}

void MainWindow::run(void (*handler)(MainForm &))
{
    // Leaving the file name for a button runs the name check before the button's own handler,
    // so RIP IT works with the name just typed and no check fires in the middle of a run.
    flushFileNameCheck();
    handler(form_);
    push();
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    // The file-name check runs when the focus moves from Text1 to another control of this
    // window (not when another window or a popup takes it).
    if (watched == widgets_.at("Text1") && event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            fileNameCheckPending_ = true;
            QTimer::singleShot(0, this, [this] { flushFileNameCheck(); });
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MainWindow::flushFileNameCheck()
{
    if (!fileNameCheckPending_)
        return;
    fileNameCheckPending_ = false;
    validateFileName();
}

void MainWindow::validateFileName()
{
    auto *e = static_cast<QLineEdit *>(widgets_.at("Text1"));
    const std::string previous = form_.Text1.text;
    form_.Text1.text = e->text().toStdString();
    e->setModified(false);
    Text1_Validate(form_, previous);
    push();
}

void MainWindow::load()
{
    MainForm_Load(form_);
    push();
}

void MainWindow::push()
{
    if (pushing_)
        return;
    pushing_ = true;
    for (const Control *c : form_.controls()) {
        QWidget *w = widgets_.at(c->name);
        const QString text = q(c->text);
        if (auto *g = qobject_cast<QGroupBox *>(w)) {
            g->setTitle(text);
        } else if (auto *b = qobject_cast<QComboBox *>(w)) {
            QStringList items = toList(c->items);
            QStringList current;
            for (int i = 0; i < b->count(); ++i)
                current << b->itemText(i);
            bool changed = false;
            if (current != items) {
                b->clear();
                b->addItems(items);
                changed = true;
            }
            if (b->currentText() != text) {
                b->setEditText(text);
                changed = true;
            }
            if (changed && !b->hasFocus())
                b->lineEdit()->setCursorPosition(0); // show the start of a long entry
        } else if (auto *e = qobject_cast<QLineEdit *>(w)) {
            // A name being typed reaches the state when the focus leaves the box; until then a
            // refresh (a timer tick, say) must not overwrite it.
            const bool typing = !e->isReadOnly() && e->hasFocus() && e->isModified();
            if (e->text() != text && !typing) {
                e->setText(text);
                e->setCursorPosition(0);
            }
        } else if (auto *k = qobject_cast<QCheckBox *>(w)) {
            k->setText(text);
            k->setChecked(c->checked);
        } else if (auto *p = qobject_cast<QPushButton *>(w)) {
            p->setText(text);
        } else if (auto *l = qobject_cast<QLabel *>(w)) {
            l->setText(text);
        }
        if (w->toolTip() != q(c->tooltip))
            w->setToolTip(q(c->tooltip));
        w->setEnabled(c->enabled);
        w->setVisible(c->visible);
    }
    {
        const Control &pb = form_.ProgressBar1;
        auto *bar = static_cast<QProgressBar *>(widgets_.at(pb.name));
        bar->setValue(pb.value);
        bar->setFormat(q(pb.text));
        bar->setVisible(pb.visible);
    }
    timer1_->setInterval(form_.Timer1.interval);
    if (form_.Timer1.enabled && !timer1_->isActive())
        timer1_->start();
    else if (!form_.Timer1.enabled && timer1_->isActive())
        timer1_->stop();
    setWindowTitle(q(form_.caption));
    fitTexts();
    pushing_ = false;

    syncSecondaryWindows();
    if (!form_.visible && isVisible())
        close();
}

// The form's sizes were made for other fonts. Where a caption, a check box's text or a list box's
// entry needs more room in the fonts of this machine, the control grows to the right, as far as
// the next control on its row (or the edge of its frame) allows; the window keeps its size. A list
// box's open list is always as wide as its longest entry.
void MainWindow::fitTexts()
{
    for (const Control *c : form_.controls()) {
        QWidget *w = widgets_.at(c->name);
        auto *label = qobject_cast<QLabel *>(w);
        auto *box = qobject_cast<QComboBox *>(w);
        int need = 0;
        if (qobject_cast<QCheckBox *>(w) || (label && (label->alignment() & Qt::AlignLeft))) {
            need = w->sizeHint().width();
        } else if (box) {
            const QFontMetrics fm(box->font());
            int widest = fm.horizontalAdvance(box->currentText());
            for (int i = 0; i < box->count(); ++i)
                widest = std::max(widest, fm.horizontalAdvance(box->itemText(i)));
            // The arrow and frame take what the box has beyond its edit field; the field keeps a
            // margin of 2 pixels on either side of its text.
            QStyleOptionComboBox opt;
            opt.initFrom(box);
            opt.editable = true;
            opt.frame = true;
            const QRect field =
                box->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, box);
            const int overhead = box->width() - field.width();
            need = widest + 2 * 2 + 1 + overhead;
            box->view()->setMinimumWidth(widest + 2 * box->view()->frameWidth() +
                                         box->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 8);
        } else {
            continue;
        }
        const int given = px(c->width);
        int width = given;
        if (need > given) {
            QWidget *parent = w->parentWidget();
            int room = parent->contentsRect().right() + 1 - w->x();
            for (QObject *o : parent->children()) {
                auto *s = qobject_cast<QWidget *>(o);
                if (!s || s == w || s->isWindow())
                    continue;
                const bool sameRow = s->y() < w->y() + w->height() && w->y() < s->y() + s->height();
                if (sameRow && s->x() >= w->x() + given)
                    room = std::min(room, s->x() - w->x());
            }
            width = std::max(given, std::min(need, room));
        }
        if (w->width() != width)
            w->resize(width, w->height());
    }
}

void MainWindow::syncSecondaryWindows()
{
    if (form_.About.visible && !about_) {
        about_ = new AboutWindow(form_, this);
        about_->show();
    } else if (!form_.About.visible && about_) {
        AboutWindow *w = about_;
        about_ = nullptr;
        w->close();
        w->deleteLater(); // it may be the sender of the click that closed it
    }
    if (form_.Scan.visible && !scan_) {
        scan_ = new ScanWindow(this);
        scan_->show();
    } else if (!form_.Scan.visible && scan_) {
        ScanWindow *w = scan_;
        scan_ = nullptr;
        w->close();
        w->deleteLater();
    }
}

void MainWindow::keyPressEvent(QKeyEvent *e)
{
    // Escape (not taken by the control that has the focus) asks whether to stop a run that is
    // under way, and does nothing otherwise.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier && AskToStopRun(form_)) {
        push();
        e->accept();
        return;
    }
    QWidget::keyPressEvent(e);
}

void MainWindow::closeEvent(QCloseEvent *e)
{
    // During a run the close box asks whether to stop it; the window stays either way, and is
    // closed as usual once the run has ended.
    if (!unloaded_ && AskToStopRun(form_)) {
        e->ignore();
        push();
        return;
    }
    if (!unloaded_) {
        unloaded_ = true;
        MainForm_Unload(form_);
        form_.About.visible = false;
        form_.Scan.visible = false;
        form_.visible = false;
        syncSecondaryWindows();
    }
    e->accept();
}

} // namespace tw
