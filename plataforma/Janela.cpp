// The console window.
#include "plataforma/Janela.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>
#include <QTextCursor>
#include <QVBoxLayout>
#include <algorithm>

#include "plataforma/Cp1252.h"
#include "plataforma/Figuras.h"

namespace pdv::plataforma {

namespace {

// The footer's four lines: what this program is.
constexpr std::array<const char*, 4> LinhasRodape{
    "pdv-vt100: servidor de ponto de venda para terminais VT-100",
    "Versão " PDV_VERSAO,
    "Licença: a definir pelos mantenedores do projeto",
    "Um servidor desenha as telas de todos os caixas da loja, tecla por tecla.",
};

// setFamilies tries the faces in order and uses the first one the system has.
QFont FonteSemSerifa(int pixels, bool negrito = false)
{
    QFont fonte;
    // The layout was drawn for this face; elsewhere any sans-serif of the same size serves.
    fonte.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                       QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif")});
    fonte.setStyleHint(QFont::SansSerif);
    fonte.setPixelSize(pixels);
    fonte.setBold(negrito);
    return fonte;
}

// Without setAutoFillBackground the palette's Window colour would not be painted behind the
// widget.
void PintaFundo(QWidget* w, QColor fundo)
{
    QPalette paleta = w->palette();
    paleta.setColor(QPalette::Window, fundo);
    w->setPalette(paleta);
    w->setAutoFillBackground(true);
}

// The layout gives each label a fixed width measured for the original face; a wider face
// would cut the text, so it is narrowed just enough to fit.
void CabeNaLargura(QLabel* rotulo)
{
    // The label must already have its geometry, because its width() is the limit. Example: a label
    // 137 wide whose text measures 160 gets a stretch of 100 × 137 / 160 = 85.
    const int largura = QFontMetrics(rotulo->font()).horizontalAdvance(rotulo->text());
    // A text that fits, or an empty one, keeps its font, which also avoids dividing by zero.
    if (largura <= rotulo->width() || largura == 0) return;
    QFont fonte = rotulo->font();
    // The stretch never goes below 50, so a very long text can still be cut.
    fonte.setStretch(std::max(50, 100 * rotulo->width() / largura));
    rotulo->setFont(fonte);
}

// A title band: white bold text on black, 24 pixels high, filling the width of its pane.
QLabel* Titulo(const QString& texto, QWidget* pai)
{
    auto* rotulo = new QLabel(texto, pai);
    rotulo->setFont(FonteSemSerifa(16, true));
    rotulo->setAlignment(Qt::AlignCenter);
    rotulo->setFixedHeight(24);
    QPalette paleta = rotulo->palette();
    paleta.setColor(QPalette::Window, Qt::black);
    paleta.setColor(QPalette::WindowText, Qt::white);
    rotulo->setPalette(paleta);
    rotulo->setAutoFillBackground(true);
    return rotulo;
}

// A sunken line used as a separator; the caller sets its geometry or width.
QFrame* Linha(QFrame::Shape forma, QWidget* pai)
{
    auto* linha = new QFrame(pai);
    linha->setFrameShape(forma);
    linha->setFrameShadow(QFrame::Sunken);
    return linha;
}

}  // namespace

// The order matters here. The pictures come first because actSair's icon uses ImageList1[2]. The
// panels come before the root layout adds them. LigaAoNucleo comes last because it writes into the
// controls built here.
TJanela::TJanela(QWidget* pai) : QWidget(pai)
{
    setObjectName(QStringLiteral("FTerminal"));
    setWindowTitle(QString::fromUtf8(TituloAplicacao));
    resize(704, 420);
    PintaFundo(this, Qt::white);
    setFont(FonteSemSerifa(16));

    for (int i = 0; i < 3; ++i) ImageList1[static_cast<std::size_t>(i)] = FiguraAcao(i);
    actConecta = new QAction(this);
    actConecta->setObjectName(QStringLiteral("actConecta"));
    // The connect action only forwards to the console, and its icon and tooltip come from the core
    // through AtualizaAcao.
    connect(actConecta, &QAction::triggered, this, [this] { console_.Conecta(); });
    actSair = new QAction(this);
    actSair->setObjectName(QStringLiteral("actSair"));
    actSair->setIcon(QIcon(ImageList1[2]));
    actSair->setToolTip(QStringLiteral("Fechar Programa"));
    // The data holds the index of the action's picture, as AtualizaAcao does for actConecta.
    actSair->setData(2);
    // Exit goes through close(), so closeEvent runs console_.Sai whether the button or the window
    // frame closes the window.
    connect(actSair, &QAction::triggered, this, &QWidget::close);

    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);
    MontaPainelSuperior();
    MontaPaineis();
    MontaRodape();
    raiz->addWidget(Panel1);
    raiz->addWidget(Splitter1, 1);
    raiz->addWidget(Panel4);

    // The port first, the print interface second, then the panes.
    QWidget* ordem[] = {edPorta, grupoSerial->button(0), grupoSerial->button(1), grupoSerial->button(2),
                        lstConexao, Memo1};
    // Chains each control in the list to the next one to fix the Tab order.
    for (std::size_t i = 1; i < std::size(ordem); ++i) setTabOrder(ordem[i - 1], ordem[i]);

    LigaAoNucleo();
    edPorta->setFocus();
}

// The observers and the action callback are cleared so the core never calls into controls that are
// being destroyed. Failures go back to EscreveFalha, so a failure after the window is gone is
// written to standard error.
TJanela::~TJanela()
{
    // The console outlives these controls' last use: stop mirroring before they go.
    TFTerminal& nucleo = console_.Nucleo();
    nucleo.Memo1.Observa({});
    nucleo.lstConexao.Observa({});
    nucleo.rgSerial.Observa({});
    nucleo.AoMudarAcao = {};
    console_.Falhas().Mostra = EscreveFalha;
}

void TJanela::MontaPainelSuperior()
{
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    // The fixed height leaves room for the 68-pixel buttons that start at y 40.
    Panel1->setFixedHeight(117);
    PintaFundo(Panel1, Qt::white);
    Panel1->installEventFilter(this);  // keeps Bevel1 along the bottom edge

    Label1 = new QLabel(QStringLiteral("Porta de Conexão"), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(8, 8, 137, 28);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // CabeNaLargura is called after setGeometry because it measures against the label's width.
    CabeNaLargura(Label1);

    edPorta = new QLineEdit(Panel1);
    edPorta->setObjectName(QStringLiteral("edPorta"));
    edPorta->setGeometry(148, 8, 69, 28);

    SpeedButton1 = new QToolButton(Panel1);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton2 = new QToolButton(Panel1);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    SpeedButton1->setGeometry(12, 40, 68, 68);
    SpeedButton2->setGeometry(84, 40, 68, 68);
    for (QToolButton* botao : {SpeedButton1, SpeedButton2}) {
        botao->setAutoRaise(true);  // flat
        botao->setIconSize(QSize(TamanhoFigura, TamanhoFigura));
        botao->setToolButtonStyle(Qt::ToolButtonIconOnly);
        // With NoFocus, Tab passes over the picture buttons, as the explicit tab order expects.
        botao->setFocusPolicy(Qt::NoFocus);
    }
    SpeedButton1->setDefaultAction(actConecta);
    SpeedButton2->setDefaultAction(actSair);

    rgSerial = new QGroupBox(QStringLiteral("   Selecionar interface de impressão   "), Panel1);
    rgSerial->setObjectName(QStringLiteral("rgSerial"));
    // The box is placed at a fixed position and size; only its three items are laid out.
    rgSerial->setGeometry(300, 4, 353, 45);
    grupoSerial = new QButtonGroup(rgSerial);
    auto* colunas = new QHBoxLayout(rgSerial);
    colunas->setContentsMargins(8, 0, 8, 0);
    const std::array<QString, 3> itens{QStringLiteral("Serial 0"), QStringLiteral("Serial 1"),
                                       QStringLiteral("Paralela")};
    for (int i = 0; i < 3; ++i) {
        auto* item = new QRadioButton(itens[static_cast<std::size_t>(i)], rgSerial);
        item->setObjectName(QStringLiteral("rgSerial%1").arg(i));
        // Each button's id equals its index, which is the core's rgSerial ItemIndex: 0 and 1 are
        // the serial ports, 2 is the parallel port.
        grupoSerial->addButton(item, i);
        colunas->addWidget(item, 1);
    }

    Label2 = new QLabel(QStringLiteral("* Balança sempre na interface serial 0"), Panel1);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(300, 52, 353, 24);
    Label2->setFont(FonteSemSerifa(16, true));
    Label2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QPalette vermelho = Label2->palette();
    vermelho.setColor(QPalette::WindowText, Qt::red);
    Label2->setPalette(vermelho);
    // This label is bold and wider, so it is measured after its font and geometry are set.
    CabeNaLargura(Label2);

    Bevel1 = Linha(QFrame::HLine, Panel1);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
}

void TJanela::MontaPaineis()
{
    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setHandleWidth(3);
    // Neither pane can be dragged down to nothing.
    Splitter1->setChildrenCollapsible(false);

    Panel3 = new QWidget(Splitter1);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    auto* esquerda = new QVBoxLayout(Panel3);
    esquerda->setContentsMargins(0, 0, 0, 0);
    esquerda->setSpacing(0);
    Label4 = Titulo(QStringLiteral("Terminais Conectados"), Panel3);
    Label4->setObjectName(QStringLiteral("Label4"));
    lstConexao = new QListWidget(Panel3);
    lstConexao->setObjectName(QStringLiteral("lstConexao"));
    lstConexao->setFrameShape(QFrame::NoFrame);
    lstConexao->setFont(FonteSemSerifa(19, true));
    // Items keep the core's order because they are inserted at the core's index.
    lstConexao->setSortingEnabled(false);
    QPalette verde = lstConexao->palette();
    verde.setColor(QPalette::Text, QColor(0, 128, 0));
    lstConexao->setPalette(verde);
    esquerda->addWidget(Label4);
    esquerda->addWidget(lstConexao, 1);

    Panel2 = new QWidget(Splitter1);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto* direita = new QVBoxLayout(Panel2);
    direita->setContentsMargins(0, 0, 0, 0);
    direita->setSpacing(0);
    Label3 = Titulo(QStringLiteral("Simulador de Impressão"), Panel2);
    Label3->setObjectName(QStringLiteral("Label3"));
    auto* abaixo = new QHBoxLayout;
    abaixo->setContentsMargins(0, 0, 0, 0);
    abaixo->setSpacing(0);
    Bevel2 = Linha(QFrame::VLine, Panel2);
    Bevel2->setObjectName(QStringLiteral("Bevel2"));
    Bevel2->setFixedWidth(2);
    Memo1 = new QPlainTextEdit(Panel2);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // No scroll bars are shown. DescarregaMemo still scrolls to the end after each batch.
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    abaixo->addWidget(Bevel2);
    abaixo->addWidget(Memo1, 1);
    direita->addWidget(Label3);
    direita->addLayout(abaixo, 1);

    // The right pane keeps its width when the window grows; the left one takes the rest.
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 0);
    // These are the starting widths. Later growth goes to the left pane only.
    Splitter1->setSizes({263, 438});
}

void TJanela::MontaRodape()
{
    Panel4 = new QWidget(this);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    Panel4->setFixedHeight(61);
    PintaFundo(Panel4, Qt::white);
    Panel4->installEventFilter(this);  // keeps Bevel3 across the top and Image1 at the right

    Bevel3 = new QFrame(Panel4);
    Bevel3->setObjectName(QStringLiteral("Bevel3"));
    Bevel3->setFrameShape(QFrame::HLine);
    Bevel3->setFrameShadow(QFrame::Plain);
    Bevel3->setLineWidth(1);

    // Top offsets of the four 13-pixel footer lines inside the 61-pixel footer.
    const std::array<int, 4> alturas{6, 18, 30, 43};
    for (std::size_t i = 0; i < Rodape.size(); ++i) {
        Rodape[i] = new QLabel(QString::fromUtf8(LinhasRodape[i]), Panel4);
        // The footer labels are named Label5 to Label8.
        Rodape[i]->setObjectName(QStringLiteral("Label%1").arg(5 + i));
        Rodape[i]->setFont(FonteSemSerifa(11));
        Rodape[i]->setGeometry(8, alturas[i], 520, 13);
        CabeNaLargura(Rodape[i]);
    }

    Image1 = new QLabel(Panel4);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // KeepAspectRatio scales the 168 × 56 logo to the largest size that fits 168 × 71, which is
    // still 168 × 56.
    Image1->setPixmap(Logotipo().scaled(168, 71, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

bool TJanela::eventFilter(QObject* alvo, QEvent* evento)
{
    if (evento->type() == QEvent::Resize) {
        // The bevel is kept as a 2-pixel line along the bottom of the top panel, full width.
        if (alvo == Panel1) Bevel1->setGeometry(0, Panel1->height() - 2, Panel1->width(), 2);
        if (alvo == Panel4) {
            Bevel3->setGeometry(0, 0, Panel4->width(), 1);
            // Anchored to the top right corner: 5 pixels from the right edge, as at 704 wide.
            Image1->setGeometry(Panel4->width() - 173, 3, 168, 71);
        }
    }
    // The event goes on to the base class, so the panels still get their own resize.
    return QWidget::eventFilter(alvo, evento);
}

void TJanela::LigaAoNucleo()
{
    TFTerminal& nucleo = console_.Nucleo();

    // The field starts with the core's text. Each edit is then written back as Windows-1252.
    edPorta->setText(TextoVisivel(nucleo.edPorta));
    connect(edPorta, &QLineEdit::textChanged, this,
            [this](const QString& texto) { console_.Nucleo().edPorta = CodificaCp1252(texto); });

    // An index with no button, such as -1, leaves no item checked.
    auto marcaSerial = [this](int indice) {
        if (QAbstractButton* item = grupoSerial->button(indice)) {
            item->setChecked(true);
        } else if (QAbstractButton* marcado = grupoSerial->checkedButton()) {
            // No item chosen: an exclusive group cannot uncheck its last button by itself.
            grupoSerial->setExclusive(false);
            marcado->setChecked(false);
            grupoSerial->setExclusive(true);
        }
    };
    // The core's current choice is shown first; later changes arrive through the observer.
    marcaSerial(nucleo.rgSerial.ItemIndex());
    nucleo.rgSerial.Observa(marcaSerial);
    // idClicked fires on a user click but not on setChecked, so a choice pushed from the core is
    // not written back to it.
    connect(grupoSerial, &QButtonGroup::idClicked, this,
            [this](int indice) { console_.Nucleo().rgSerial.DefineItemIndex(indice); });

    nucleo.lstConexao.Observa([this](TListaTexto::Mudanca mudanca, std::size_t indice, const std::string& texto) {
        switch (mudanca) {
        case TListaTexto::Mudanca::Acrescentada:
            // Inserting at the core's index keeps the list in the same order as the core's.
            lstConexao->insertItem(static_cast<int>(indice), TextoVisivel(texto));
            break;
        // takeItem hands the item over to the caller, and delete frees it.
        case TListaTexto::Mudanca::Removida: delete lstConexao->takeItem(static_cast<int>(indice)); break;
        case TListaTexto::Mudanca::Limpa: lstConexao->clear(); break;
        }
    });
    nucleo.Memo1.Observa([this](TListaTexto::Mudanca mudanca, std::size_t indice, const std::string& texto) {
        switch (mudanca) {
        case TListaTexto::Mudanca::Acrescentada: AcrescentaAoMemo(indice, texto); break;
        case TListaTexto::Mudanca::Removida: {
            // Pending lines are written first so the block numbers match the core's indexes.
            // Otherwise the index could point past the end or at the wrong line.
            DescarregaMemo();
            QTextBlock bloco = Memo1->document()->findBlockByNumber(static_cast<int>(indice));
            if (bloco.isValid()) {
                QTextCursor cursor(bloco);
                // BlockUnderCursor also takes the separator before the block, so no empty line is
                // left behind.
                cursor.select(QTextCursor::BlockUnderCursor);
                cursor.removeSelectedText();
            }
            break;
        }
        case TListaTexto::Mudanca::Limpa:
            // Clearing the pending lines makes an already queued DescarregaMemo find nothing to
            // write.
            memoPendente_.clear();
            Memo1->clear();
            break;
        }
    });

    // When the core changes the connect action, its icon and tooltip are refreshed; AtualizaAcao
    // also runs once now for the starting state.
    nucleo.AoMudarAcao = [this] { AtualizaAcao(); };
    AtualizaAcao();
    // From here on, failures show in the window's error box instead of on standard error.
    console_.Falhas().Mostra = [this](const std::string& mensagem) { MostraFalha(mensagem); };
}

// Lines are batched. The first pending line queues one zero-delay flush, and every line that
// arrives before that flush runs joins the same insertText. Example: three lines added in one
// handler reach the pane in a single write.
void TJanela::AcrescentaAoMemo(std::size_t indice, const std::string& texto)
{
    if (memoPendente_.isEmpty()) {
        // The first line after a clear goes into the pane's one empty line; every later one,
        // empty lines included, opens a line of its own.
        QTextDocument* documento = Memo1->document();
        // Decided once per batch: only a batch that starts at index 0 in a freshly cleared pane,
        // which has one empty block, fills that block instead of opening a new one.
        memoInicia_ = indice == 0 && documento->blockCount() == 1 && documento->firstBlock().text().isEmpty();
        QTimer::singleShot(0, this, &TJanela::DescarregaMemo);
    }
    memoPendente_.append(TextoVisivel(texto));
}

void TJanela::DescarregaMemo()
{
    if (memoPendente_.isEmpty()) return;
    QTextCursor cursor(Memo1->document());
    cursor.movePosition(QTextCursor::End);
    if (!memoInicia_) cursor.insertBlock();
    // A shown line holds no line break (control bytes show as pictures), so "\n" separates.
    cursor.insertText(memoPendente_.join(QChar('\n')));
    memoPendente_.clear();
    // Scrolls to the end so the latest printed line stays in view.
    Memo1->verticalScrollBar()->setValue(Memo1->verticalScrollBar()->maximum());
}

void TJanela::AtualizaAcao()
{
    const TFTerminal::TAcao& acao = console_.Nucleo().actConecta;
    // An index outside 0 to 2 shows picture 0, while the action's data keeps the raw value.
    const int indice = (acao.ImageIndex >= 0 && acao.ImageIndex < 3) ? acao.ImageIndex : 0;
    actConecta->setIcon(QIcon(ImageList1[static_cast<std::size_t>(indice)]));
    actConecta->setData(acao.ImageIndex);
    actConecta->setToolTip(TextoVisivel(acao.Hint));
}

void TJanela::MostraFalha(const std::string& mensagem)
{
    auto* caixa = new QMessageBox(QMessageBox::Critical, QString::fromUtf8(TituloAplicacao), TextoVisivel(mensagem),
                                  QMessageBox::Ok, this);
    caixa->setObjectName(QStringLiteral("CaixaDeErro"));
    // The box frees itself when it closes, so boxes do not pile up as children of the window.
    caixa->setAttribute(Qt::WA_DeleteOnClose);
    // Not exec(): the box must not hold the handler that reported, and the loop goes on
    // delivering socket and timer events while it is open.
    caixa->open();
}

void TJanela::closeEvent(QCloseEvent* evento)
{
    // Sai only starts the exit. The console emits Encerrado later, once the terminals have been
    // greeted.
    console_.Sai();
    evento->accept();
}

void TJanela::showEvent(QShowEvent* evento)
{
    QWidget::showEvent(evento);
    // The window is centred only on its first show; showing it again keeps wherever it was moved.
    if (centrada_) return;
    centrada_ = true;
    if (QScreen* tela = screen()) {
        const QRect area = tela->availableGeometry();
        // Half of frameGeometry, which includes the title bar, is subtracted so the whole framed
        // window is centred in the screen's free area.
        move(area.center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
    }
}

}  // namespace pdv::plataforma
