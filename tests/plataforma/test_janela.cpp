// The console window on Qt's offscreen platform.
#include <QAbstractButton>
#include <QCoreApplication>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "apoio/Caixa.h"
#include "apoio/TerminalRede.h"
#include "plataforma/Cp1252.h"
#include "plataforma/Figuras.h"
#include "plataforma/Janela.h"

namespace pdv::teste {
namespace {

using plataforma::TJanela;

// The icon is rendered at 64x64, and both images are converted to ARGB32, so QImage equality
// compares pixels in one format.
QImage Imagem(const QIcon& icone) { return icone.pixmap(64, 64).toImage().convertToFormat(QImage::Format_ARGB32); }
QImage Figura(int indice) { return plataforma::FiguraAcao(indice).toImage().convertToFormat(QImage::Format_ARGB32); }

// The port held by another program: a plain listening socket.
class PortaPresa {
public:
    // A listening socket bound on every local address, so the console's own bind to this port
    // fails until Solta runs.
    explicit PortaPresa(int porta) : fd_(::socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(porta));
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 1) != 0)
            throw std::runtime_error("could not hold the port");
    }
    ~PortaPresa() { Solta(); }
    void Solta()
    {
        // Solta can be called twice; the destructor's call after an explicit Solta does nothing.
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

class Janela : public ::testing::Test {
protected:
    Janela()
    {
        // The layout expectations below assume this 704x420 size. Waiting for exposure lets the
        // geometry settle before any test reads it.
        janela.resize(704, 420);
        janela.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&janela));
    }

    TFTerminal& nucleo() { return janela.Console().Nucleo(); }

    // Polls for up to 2 s for a visible message box among the window's children. After a timeout
    // it returns whatever was last found, which may be null or hidden.
    QMessageBox* Caixa()
    {
        QMessageBox* caixa = nullptr;
        Espera([&] {
            const auto caixas = janela.findChildren<QMessageBox*>();
            caixa = caixas.isEmpty() ? nullptr : caixas.last();
            return caixa && caixa->isVisible();
        }, 2000);
        return caixa;
    }

    void Pressiona(QAbstractButton* botao) { QTest::mouseClick(botao, Qt::LeftButton); }

    // Checks at once, without waiting: the figure index stored on the action, the button's picture
    // pixel by pixel, the tooltip, and whether the server is listening.
    void EsperaEstado(int figura, const char* dica, bool escutando)
    {
        EXPECT_EQ(janela.actConecta->data().toInt(), figura);
        EXPECT_EQ(Imagem(janela.SpeedButton1->icon()), Figura(figura));
        EXPECT_EQ(janela.SpeedButton1->toolTip(), QString::fromUtf8(dica));
        EXPECT_EQ(janela.Console().Servidor().Ativo(), escutando);
    }

    TJanela janela;
};

TEST_F(Janela, FreshStart)
{
    EXPECT_EQ(janela.windowTitle(), "Exemplo VT-100 - KORDANEX");
    EXPECT_EQ(janela.edPorta->text(), "1001");
    EXPECT_TRUE(janela.grupoSerial->button(0)->isChecked());
    EXPECT_EQ(janela.lstConexao->count(), 0);
    EXPECT_TRUE(janela.Memo1->toPlainText().isEmpty());
    EsperaEstado(0, "Conectar", false);
    EXPECT_EQ(Imagem(janela.SpeedButton2->icon()), Figura(2));
    EXPECT_EQ(janela.SpeedButton2->toolTip(), "Fechar Programa");
    // The one-second timer is running from construction, before any start press.
    EXPECT_TRUE(janela.Console().Timer1().isActive());
    EXPECT_EQ(janela.Console().Timer1().interval(), 1000);
}

TEST_F(Janela, ControlsStandWhereTheLayoutPutsThem)
{
    // Panels in window coordinates; every other control in its panel's.
    auto naJanela = [&](QWidget* w) { return QRect(w->mapTo(&janela, QPoint(0, 0)), w->size()); };
    struct Caso {
        QWidget* controle;
        QRect lugar;
    };
    // Each rectangle is relative to the control's parent. Rodape rows 0 and 3 sit 37 pixels apart
    // (6 to 43).
    const Caso casos[] = {
        {janela.Label1, {8, 8, 137, 28}},        {janela.edPorta, {148, 8, 69, 28}},
        {janela.SpeedButton1, {12, 40, 68, 68}}, {janela.SpeedButton2, {84, 40, 68, 68}},
        {janela.rgSerial, {300, 4, 353, 45}},    {janela.Label2, {300, 52, 353, 24}},
        {janela.Bevel1, {0, 115, 704, 2}},       {janela.Label4, {0, 0, 263, 24}},
        {janela.Label3, {0, 0, 438, 24}},        {janela.Image1, {531, 3, 168, 71}},
        {janela.Rodape[0], {8, 6, 520, 13}},     {janela.Rodape[3], {8, 43, 520, 13}},
    };
    // The object name is streamed into the failure message, so a mismatch names the control.
    for (const Caso& caso : casos) EXPECT_EQ(caso.controle->geometry(), caso.lugar) << caso.controle->objectName().toStdString();
    EXPECT_EQ(naJanela(janela.Panel1), QRect(0, 0, 704, 117));
    EXPECT_EQ(naJanela(janela.Panel3), QRect(0, 117, 263, 242));
    EXPECT_EQ(naJanela(janela.Panel2), QRect(266, 117, 438, 242));  // after the 3-pixel splitter
    EXPECT_EQ(naJanela(janela.Panel4), QRect(0, 359, 704, 61));

    EXPECT_EQ(janela.Label1->text(), "Porta de Conexão");
    EXPECT_EQ(janela.rgSerial->title(), "   Selecionar interface de impressão   ");
    EXPECT_EQ(janela.Label2->text(), "* Balança sempre na interface serial 0");
    EXPECT_EQ(janela.Label3->text(), "Simulador de Impressão");
    EXPECT_EQ(janela.Label4->text(), "Terminais Conectados");
    EXPECT_EQ(janela.Label2->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_EQ(janela.lstConexao->font().pixelSize(), 19);
    EXPECT_TRUE(janela.lstConexao->font().bold());

    // Tab order: the port, then the print interface, then the panes.
    std::vector<QWidget*> ordem;
    // Walks the focus chain from edPorta and keeps only widgets that take Tab focus. It stops
    // after six or when the chain comes back round to edPorta.
    for (QWidget* w = janela.edPorta->nextInFocusChain(); w != janela.edPorta && ordem.size() < 6; w = w->nextInFocusChain())
        if (w->focusPolicy() & Qt::TabFocus) ordem.push_back(w);
    ASSERT_GE(ordem.size(), 5u);
    // Each of the three interface radio buttons is its own tab stop, in index order.
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(ordem[i], janela.grupoSerial->button(static_cast<int>(i)));
    EXPECT_EQ(ordem[3], janela.lstConexao);
    EXPECT_EQ(ordem[4], janela.Memo1);

    // The splitter moves the border; a wider window widens the left pane.
    janela.resize(904, 420);
    // The splitter relays out through events, hence the wait. The right pane keeps its 438 pixels
    // and the left one takes all 200 extra: 263 + 200 = 463. Image1 moves by the same 200, from
    // 531 to 731.
    ASSERT_TRUE(Espera([&] { return janela.Panel2->width() == 438; }));
    EXPECT_EQ(janela.Panel3->width(), 463);
    EXPECT_EQ(janela.Image1->geometry(), QRect(731, 3, 168, 71));
}

TEST_F(Janela, StartAndStopSwapThePictureAndTheTooltip)
{
    const int porta = PortaLivre();
    janela.edPorta->setText(QString::number(porta));
    Pressiona(janela.SpeedButton1);
    EsperaEstado(1, "Desconectar", true);
    auto t = std::make_unique<TTerminalRede>("127.0.0.2", porta);
    ASSERT_TRUE(t->EsperaLinha(1, "OPERADOR:"));
    ASSERT_TRUE(Espera([&] { return janela.lstConexao->count() == 1; }));
    // The connection row shows the peer's address.
    EXPECT_EQ(janela.lstConexao->item(0)->text(), "127.0.0.2");

    Pressiona(janela.SpeedButton1);
    EsperaEstado(0, "Conectar", false);
    EXPECT_EQ(janela.lstConexao->count(), 0);
    ASSERT_TRUE(t->EsperaFim());
    // Stopping sends the goodbye screen before closing each till.
    EXPECT_EQ(t->Linha(1), "SERVIDOR DESCONECTADO");
    // A normal stop opens no message box.
    EXPECT_TRUE(janela.findChildren<QMessageBox*>().isEmpty());
}

struct PortaRuim {
    const char* nome;
    const char* texto;
    const char* mensagem;
};

class JanelaPortaRuim : public Janela, public ::testing::WithParamInterface<PortaRuim> {};

TEST_P(JanelaPortaRuim, FailsWithTheMessageAndChangesNothing)
{
    janela.edPorta->setText(QString::fromUtf8(GetParam().texto));
    Pressiona(janela.SpeedButton1);
    QMessageBox* caixa = Caixa();
    ASSERT_NE(caixa, nullptr);
    // Parsing problems and range problems give different texts; both name the rejected input in
    // quotes.
    EXPECT_EQ(caixa->text(), QString::fromUtf8(GetParam().mensagem));
    EXPECT_EQ(caixa->windowTitle(), "Exemplo VT-100 - KORDANEX");
    EXPECT_EQ(caixa->icon(), QMessageBox::Critical);
    EXPECT_EQ(caixa->standardButtons(), QMessageBox::Ok);
    EsperaEstado(0, "Conectar", false);
    // Closes the modal box so the fixture's window can be torn down.
    caixa->accept();
}

// The last argument names each instance after nome. The cases are letters, empty text, a trailing
// blank, 70000 above 65535, and 0 below 1.
INSTANTIATE_TEST_SUITE_P(
    Portas, JanelaPortaRuim,
    ::testing::Values(PortaRuim{"Letras", "abc", "'abc' is not a valid integer value."},
                      PortaRuim{"Vazia", "", "'' is not a valid integer value."},
                      PortaRuim{"BrancoNoFim", "2001 ", "'2001 ' is not a valid integer value."},
                      PortaRuim{"ForaDaFaixa", "70000",
                                "'70000' is not a valid port number: use a number from 1 to 65535."},
                      PortaRuim{"Zero", "0", "'0' is not a valid port number: use a number from 1 to 65535."}),
    [](const auto& info) { return info.param.nome; });

TEST_F(Janela, BusyPortLeavesStartFailedAndTheNextPressTriesAgain)
{
    const int porta = PortaLivre();
    PortaPresa outro(porta);
    janela.edPorta->setText(QString::number(porta));
    Pressiona(janela.SpeedButton1);
    QMessageBox* caixa = Caixa();
    ASSERT_NE(caixa, nullptr);
    EXPECT_EQ(caixa->text(), "Windows socket error: Address already in use (98), on API 'bind'");
    // After the failed bind the button already shows the stop state while nothing listens, so the
    // next press tries to start again.
    EsperaEstado(1, "Desconectar", false);  // Start failed
    caixa->accept();

    // Releases the port, so the second attempt can bind it.
    outro.Solta();
    Pressiona(janela.SpeedButton1);
    EsperaEstado(1, "Desconectar", true);
    TTerminalRede t("127.0.0.2", porta);
    EXPECT_TRUE(t.EsperaLinha(1, "OPERADOR:"));
}

TEST_F(Janela, EventsKeepFlowingWhileTheErrorBoxIsOpen)
{
    // An empty folder makes the login lookup open a missing file and fail.
    PastaDeDados vazia;  // no data files: the login lookup fails
    nucleo().PastaDados = vazia.Caminho();
    const int porta = PortaLivre();
    janela.edPorta->setText(QString::number(porta));
    Pressiona(janela.SpeedButton1);
    TTerminalRede primeiro("127.0.0.2", porta);
    ASSERT_TRUE(primeiro.EsperaLinha(1, "OPERADOR:"));
    primeiro.Digita("42\r");
    QMessageBox* caixa = Caixa();
    ASSERT_NE(caixa, nullptr);
    // Only the start is checked, because the path that follows is the temporary folder.
    EXPECT_TRUE(caixa->text().startsWith("Cannot open file \"")) << caixa->text().toStdString();
    TTerminalRede segundo("127.0.0.3", porta);
    // A second till is accepted and served while the error box is still open, so the box does not
    // stop socket handling.
    EXPECT_TRUE(segundo.EsperaLinha(1, "OPERADOR:"));
    EXPECT_TRUE(caixa->isVisible());
    EXPECT_EQ(janela.lstConexao->count(), 2);
}

TEST_F(Janela, PanesMirrorTheCoreDecodedAsWindows1252)
{
    // Decoded as Windows-1252, 0xC7 gives Ç and 0x80 gives €.
    nucleo().Memo1.Adiciona("PRE\xC7O \x80 1");
    nucleo().Memo1.Adiciona(SemTecla);  // the no-input marker shows as an empty line
    // ESC shows as its control picture ␛ rather than being passed to the pane raw.
    nucleo().Memo1.Adiciona("\x1b");
    QCoreApplication::processEvents();  // the pane takes its lines at the end of the loop's turn
    EXPECT_EQ(janela.Memo1->toPlainText(), QString::fromUtf8("PREÇO € 1\n\n␛"));
    nucleo().Memo1.Adiciona("perdida");  // cleared before the turn ends: never shown
    // Both changes fall in one turn of the loop, so the pane never shows the added line.
    nucleo().Memo1.Limpa();
    QCoreApplication::processEvents();
    EXPECT_TRUE(janela.Memo1->toPlainText().isEmpty());
    nucleo().Memo1.Adiciona("");
    nucleo().Memo1.Adiciona("");
    QCoreApplication::processEvents();
    // Two empty lines make two blocks: the first fills the document's initial empty block, the
    // second adds one.
    EXPECT_EQ(janela.Memo1->document()->blockCount(), 2);
    nucleo().Memo1.Adiciona("A");
    QCoreApplication::processEvents();
    EXPECT_EQ(janela.Memo1->toPlainText(), QString("\n\nA"));

    nucleo().lstConexao.Adiciona("10.0.0.1");
    nucleo().lstConexao.Adiciona("10.0.0.2");
    nucleo().lstConexao.Adiciona("10.0.0.1");
    nucleo().lstConexao.RemovePrimeiraIgual("10.0.0.1");
    ASSERT_EQ(janela.lstConexao->count(), 2);
    EXPECT_EQ(janela.lstConexao->item(0)->text(), "10.0.0.2");
    EXPECT_EQ(janela.lstConexao->item(1)->text(), "10.0.0.1");
}

TEST_F(Janela, PortBoxAndPrintChoiceReachTheCore)
{
    janela.edPorta->clear();
    // Typed key by key, so the core receives the text through the edit box's change handling.
    QTest::keyClicks(janela.edPorta, "2001");
    EXPECT_EQ(nucleo().edPorta, "2001");
    Pressiona(janela.grupoSerial->button(2));
    EXPECT_EQ(nucleo().rgSerial.ItemIndex(), 2);
    // The other direction: a choice made in the core checks the matching window button.
    nucleo().rgSerial.DefineItemIndex(1);
    EXPECT_TRUE(janela.grupoSerial->button(1)->isChecked());
    nucleo().rgSerial.DefineItemIndex(TEscolhaInterface::Nenhuma);
    // Nenhuma leaves no button checked.
    EXPECT_EQ(janela.grupoSerial->checkedButton(), nullptr);
}

TEST_F(Janela, ExitGreetsTheTillsThenEnds)
{
    const int porta = PortaLivre();
    janela.edPorta->setText(QString::number(porta));
    Pressiona(janela.SpeedButton1);
    TTerminalRede t("127.0.0.2", porta);
    ASSERT_TRUE(t.EsperaLinha(1, "OPERADOR:"));
    // The spy is attached before the press, so the signal cannot be missed.
    QSignalSpy encerrado(&janela.Console(), &plataforma::TConsole::Encerrado);
    Pressiona(janela.SpeedButton2);  // actSair: closes the window, as the title bar does
    // The window hides at once; the tills still get the goodbye and are closed afterwards.
    EXPECT_FALSE(janela.isVisible());
    ASSERT_TRUE(t.EsperaFim());
    EXPECT_EQ(t.Linha(1), "SERVIDOR DESCONECTADO");
    EXPECT_TRUE(Espera([&] { return encerrado.count() == 1; }));
    // All terminal records are released by the end.
    EXPECT_TRUE(nucleo().ListaTerminais.empty());
}

TEST(Cp1252, DecodesForTheScreenAndEncodesWhatIsTyped)
{
    // 0x80 gives €, 0x8A gives Š, 0xE7 gives ç and 0xFF gives ÿ.
    EXPECT_EQ(plataforma::TextoVisivel("A\x80\x8A\xE7\xFF"), QString::fromUtf8("A€Šçÿ"));
    // Decoding stops at the NUL, so only "AB" is shown.
    EXPECT_EQ(plataforma::TextoVisivel(std::string("AB\0CD", 5)), "AB");
    // CR, BS and DEL appear as their control pictures.
    EXPECT_EQ(plataforma::TextoVisivel("\r\x08\x7F"), QString::fromUtf8("␍␈␡"));
    // ✓ has no Windows-1252 code, so it encodes as '?'.
    EXPECT_EQ(plataforma::CodificaCp1252(QString::fromUtf8("ç€Š✓")), "\xE7\x80\x8A?");
}

}  // namespace
}  // namespace pdv::teste
