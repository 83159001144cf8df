// The console window: port, print interface, connected terminals and the simulator pane.
#pragma once

#include <QAction>
#include <QButtonGroup>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSplitter>
#include <QToolButton>
#include <QWidget>
#include <array>

#include "plataforma/Console.h"

namespace pdv::plataforma {

inline constexpr const char* TituloAplicacao = "Exemplo VT-100 - KORDANEX";

// Owns the running console and only shows it: every control mirrors the core's state through
// its observers, and every action calls the core through the failure relay.
class TJanela : public QWidget {
    Q_OBJECT
public:
    explicit TJanela(QWidget* pai = nullptr);
    ~TJanela() override;

    TConsole& Console() { return console_; }

    // The controls, named as the console names them. Widgets are owned by the window.
    QWidget* Panel1;
    QLabel* Label1;
    QLineEdit* edPorta;
    QToolButton* SpeedButton1;
    QToolButton* SpeedButton2;
    QGroupBox* rgSerial;
    QButtonGroup* grupoSerial;
    QLabel* Label2;
    QFrame* Bevel1;
    QSplitter* Splitter1;
    QWidget* Panel3;
    QLabel* Label4;
    QListWidget* lstConexao;
    QWidget* Panel2;
    QLabel* Label3;
    QFrame* Bevel2;
    QPlainTextEdit* Memo1;
    QWidget* Panel4;
    QFrame* Bevel3;
    std::array<QLabel*, 4> Rodape;  // Label5 to Label8
    QLabel* Image1;
    QAction* actConecta;
    QAction* actSair;
    std::array<QPixmap, 3> ImageList1;

protected:
    void closeEvent(QCloseEvent* evento) override;
    void showEvent(QShowEvent* evento) override;
    bool eventFilter(QObject* alvo, QEvent* evento) override;

private:
    void MontaPainelSuperior();
    void MontaPaineis();
    void MontaRodape();
    void LigaAoNucleo();
    void AtualizaAcao();
    void MostraFalha(const std::string& mensagem);
    void AcrescentaAoMemo(std::size_t indice, const std::string& texto);
    void DescarregaMemo();

    TConsole console_;
    bool centrada_ = false;
    // Trace lines wait for the end of the loop's turn and go into the pane in one edit: a
    // busy shop sends thousands a second, and the loop that paints them also serves the tills.
    QStringList memoPendente_;
    bool memoInicia_ = false;  // the first pending line starts the pane anew (after a clear)
};

}  // namespace pdv::plataforma
