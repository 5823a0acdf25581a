<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ja">
<context>
    <name>tesmera</name>
    <message>
        <source>主成分の番号が不正です。</source>
        <translation>The component numbers are not valid.</translation>
    </message>
    <message>
        <source>出力ファイル名の拡張子は .png か .svg にしてください。</source>
        <translation>The output file name must end in .png or .svg.</translation>
    </message>
    <message>
        <source>グラフのファイルに書き込めません。</source>
        <translation>Cannot write the chart file.</translation>
    </message>
    <message>
        <source>グラフを描けません (GUI のないアプリケーションです)。</source>
        <translation>Cannot draw the chart (the application has no GUI).</translation>
    </message>
    <message>
        <source>グラフを描けませんでした。</source>
        <translation>The chart could not be drawn.</translation>
    </message>
    <message>
        <source>グラフを描くプログラム tesmera-plot が見つかりません。</source>
        <translation>The chart program tesmera-plot was not found.</translation>
    </message>
    <message>
        <source>グラフを描けません。</source>
        <translation>Cannot draw the chart.</translation>
    </message>
    <message>
        <source>変量がありません。</source>
        <translation>No data.</translation>
    </message>
    <message>
        <source>解がありません。</source>
        <translation>No results.</translation>
    </message>
    <message>
        <source>行列式の値が[0]です。</source>
        <translation>The determinant is [0].</translation>
    </message>
    <message>
        <source>固有値が収束しませんでした。</source>
        <translation>The eigenvalues did not converge.</translation>
    </message>
    <message>
        <source>サンプル %1、変数 %2。</source>
        <translation>Samples %1, variables %2.</translation>
    </message>
    <message>
        <source>コンマ (,)</source>
        <translation>Comma (,)</translation>
    </message>
    <message>
        <source>タブ</source>
        <translation>Tab</translation>
    </message>
    <message>
        <source>セミコロン (;)</source>
        <translation>Semicolon (;)</translation>
    </message>
    <message>
        <source>ピリオド (1.5)</source>
        <translation>Point (1.5)</translation>
    </message>
    <message>
        <source>コンマ (1,5)</source>
        <translation>Comma (1,5)</translation>
    </message>
    <message>
        <source>表がありません。</source>
        <translation>No table.</translation>
    </message>
    <message>
        <source>UTF-8 として読めない文字があります。</source>
        <translation>Some characters cannot be read as UTF-8.</translation>
    </message>
    <message>
        <source>CP932 として読めない文字があります。</source>
        <translation>Some characters cannot be read as CP932.</translation>
    </message>
    <message>
        <source>文字コードが UTF-8 でも CP932 でもありません。</source>
        <translation>The encoding is neither UTF-8 nor CP932.</translation>
    </message>
    <message>
        <source>%1 番目の列はありません。</source>
        <translation>There is no column %1.</translation>
    </message>
    <message>
        <source>%1行目で始まる引用符 &quot; が閉じられていません。</source>
        <translation>The quote &quot; opened in row %1 is not closed.</translation>
    </message>
    <message>
        <source>表に行がありません。</source>
        <translation>The table has no rows.</translation>
    </message>
    <message>
        <source>%1行目の項目数 %2 が見出しの項目数 %3 と違います。</source>
        <translation>Row %1 has %2 fields, the header %3.</translation>
    </message>
    <message>
        <source>%1行目の項目数 %2 が1行目の項目数 %3 と違います。</source>
        <translation>Row %1 has %2 fields, row 1 has %3.</translation>
    </message>
    <message>
        <source>表にデータの行がありません。</source>
        <translation>The table has no data rows.</translation>
    </message>
    <message>
        <source>列 &quot;%1&quot; が二つ以上あります。</source>
        <translation>More than one column is called &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>列 &quot;%1&quot; はありません。表の列: %2</source>
        <translation>There is no column &quot;%1&quot;. The columns of the table: %2</translation>
    </message>
    <message>
        <source>列 %1 が二度選ばれています。</source>
        <translation>Column %1 is chosen twice.</translation>
    </message>
    <message>
        <source>変数に選んだ列が %1 列あります。変数は %2 個までです。</source>
        <translation>%1 columns are chosen as variables. At most %2 variables are allowed.</translation>
    </message>
    <message>
        <source>数値の列が %1 列あります (%2)。変数は %3 個までなので、使う列を選んでください。</source>
        <translation>The table has %1 numeric columns (%2). At most %3 variables are allowed: choose the columns to use.</translation>
    </message>
    <message>
        <source>%1行目の列 %2 の値 &quot;%3&quot; は数値ではありません。</source>
        <translation>Row %1, column %2: the value &quot;%3&quot; is not a number.</translation>
    </message>
    <message>
        <source>サンプルが %1 行あります (欠損値のため除いた行 %2 行)。サンプルは %3 行までです。</source>
        <translation>There are %1 samples (%2 rows left out for missing values). At most %3 samples are allowed.</translation>
    </message>
    <message>
        <source>サンプルが %1 行あります。サンプルは %3 行までです。</source>
        <translation>There are %1 samples. At most %3 samples are allowed.</translation>
    </message>
    <message>
        <source>欠損値のため除いた行: %1</source>
        <translation>Rows left out for missing values: %1</translation>
    </message>
    <message>
        <source>表のファイルが大きすぎます (%1 MiB まで)。</source>
        <translation>The table file is too large (%1 MiB at most).</translation>
    </message>
    <message>
        <source>--report、--listing、--variables、--plot、--check、--loadings、--json、--export はどれか一つだけ指定できます。</source>
        <translation>Only one of --report, --listing, --variables, --plot, --check, --loadings, --json and --export can be given.</translation>
    </message>
    <message>
        <source>--plot にグラフの種類がありません。</source>
        <translation>--plot needs a chart kind.</translation>
    </message>
    <message>
        <source>グラフの種類は scree、scores、biplot です: %1</source>
        <translation>The chart kinds are scree, scores and biplot: %1</translation>
    </message>
    <message>
        <source>--pc に主成分の番号がありません。</source>
        <translation>--pc needs component numbers.</translation>
    </message>
    <message>
        <source>--pc は異なる二つの主成分の番号です (例: 1,2): %1</source>
        <translation>--pc takes two different component numbers (for example 1,2): %1</translation>
    </message>
    <message>
        <source>--encoding に文字コードがありません。</source>
        <translation>--encoding needs an encoding.</translation>
    </message>
    <message>
        <source>文字コードは cp932 か utf-8 です: %1</source>
        <translation>The encoding is cp932 or utf-8: %1</translation>
    </message>
    <message>
        <source>--export に書き出すファイルの名前がありません。</source>
        <translation>--export needs the name of the file to write.</translation>
    </message>
    <message>
        <source>--columns に列の名前がありません。</source>
        <translation>--columns needs column names.</translation>
    </message>
    <message>
        <source>--columns は列の名前をコンマで区切って並べます (例: 身長,体重): %1</source>
        <translation>--columns takes column names separated by commas (for example height,weight): %1</translation>
    </message>
    <message>
        <source>--label に列の名前がありません。</source>
        <translation>--label needs a column name.</translation>
    </message>
    <message>
        <source>--group に列の名前がありません。</source>
        <translation>--group needs a column name.</translation>
    </message>
    <message>
        <source>-o に出力ファイルの名前がありません。</source>
        <translation>-o needs the name of the output file.</translation>
    </message>
    <message>
        <source>不明なオプションです: %1</source>
        <translation>Unknown option: %1</translation>
    </message>
    <message>
        <source>変量ファイルを指定してください。</source>
        <translation>Give a data file.</translation>
    </message>
    <message>
        <source>変量ファイルは一つだけ指定できます: %1</source>
        <translation>Only one data file can be given: %1</translation>
    </message>
    <message>
        <source>--pc は --plot と一緒に指定します。</source>
        <translation>--pc goes with --plot.</translation>
    </message>
    <message>
        <source>--columns、--label、--no-label、--group は --table と一緒に指定します。</source>
        <translation>--columns, --label, --no-label and --group go with --table.</translation>
    </message>
    <message>
        <source>--label と --no-label は一緒に指定できません。</source>
        <translation>--label and --no-label cannot be given together.</translation>
    </message>
    <message>
        <source>--export はファイルに書くので、-o と一緒には指定できません。</source>
        <translation>--export writes a file of its own and cannot be given with -o.</translation>
    </message>
    <message>
        <source>--export のファイル名の拡張子は .xlsx か .csv です: %1</source>
        <translation>The file name of --export must end in .xlsx or .csv: %1</translation>
    </message>
    <message>
        <source>--plot には -o FILE.svg か -o FILE.png (標準出力には -o -) が必要です。</source>
        <translation>--plot needs -o FILE.svg or -o FILE.png (-o - for standard output).</translation>
    </message>
    <message>
        <source>グラフのファイル名の拡張子は .svg か .png です: %1</source>
        <translation>The chart file name must end in .svg or .png: %1</translation>
    </message>
    <message>
        <source>詳しくは tesmera-cli --help を見てください。</source>
        <translation>See tesmera-cli --help for more.</translation>
    </message>
    <message>
        <source>--components に主成分の数がありません。</source>
        <translation>--components needs a number of components.</translation>
    </message>
    <message>
        <source>--components は 1 から %1 までの主成分の数です: %2</source>
        <translation>--components takes a number of components from 1 to %1: %2</translation>
    </message>
    <message>
        <source>--rotate に回転の方法がありません。</source>
        <translation>--rotate needs a rotation method.</translation>
    </message>
    <message>
        <source>回転の方法は varimax です: %1</source>
        <translation>The rotation method is varimax: %1</translation>
    </message>
    <message>
        <source>--components と --rotate は --loadings、--json、--export と一緒に指定します。</source>
        <translation>--components and --rotate go with --loadings, --json or --export.</translation>
    </message>
    <message>
        <source>--rotate には 2 個以上の主成分が必要です (--components %1)。</source>
        <translation>--rotate needs 2 or more components (--components %1).</translation>
    </message>
    <message>
        <source>--components は %1 から変数の数 %2 までです: %3</source>
        <translation>--components goes from %1 to the number of variables, %2: %3</translation>
    </message>
    <message>
        <source>バリマックス回転は反復の上限 %1 回に達し、収束していません。</source>
        <translation>The varimax rotation reached its limit of %1 iterations and has not converged.</translation>
    </message>
    <message>
        <source>変数に選んだ列が %1 列あります。大きな表の変数は %2 個までです。</source>
        <translation>%1 columns were chosen as variables. A large table may have at most %2 variables.</translation>
    </message>
    <message>
        <source>読み込み中</source>
        <translation>Reading</translation>
    </message>
    <message>
        <source>大きな表なので、変量確認の一覧は書けません。</source>
        <translation>The table is too large for the list of the data set.</translation>
    </message>
    <message>
        <source>得点を計算中</source>
        <translation>Computing scores</translation>
    </message>
    <message>
        <source>変量 %1 は値が一定です。</source>
        <translation>Variable %1 is constant.</translation>
    </message>
    <message>
        <source>変量 %1 がほぼ一次従属です。</source>
        <translation>Variables %1 are nearly linearly dependent.</translation>
    </message>
    <message>
        <source>欠損値のため除いた行: %1 行 (最初の %2 行: %3)</source>
        <translation>Rows left out for missing values: %1 (the first %2: %3)</translation>
    </message>
    <message>
        <source>表の行 %1、変数 %2。サンプル %3・変数 %4 を超えるため、OK で大きな表の計算をします(欠損値のある行は除きます)。</source>
        <translation>%1 table rows, %2 variables. Beyond %3 samples or %4 variables: OK runs the large-table engine (rows with missing values are left out).</translation>
    </message>
    <message>
        <source>ファイル %1 MB、変数 %2。サンプル %3・変数 %4 を超えるため、OK で大きな表の計算をします(欠損値のある行は除きます)。</source>
        <translation>File of %1 MB, %2 variables. Beyond %3 samples or %4 variables: OK runs the large-table engine (rows with missing values are left out).</translation>
    </message>
    <message>
        <source>データが大きすぎるため、この操作はできません。</source>
        <translation>The data set is too large for this command.</translation>
    </message>
    <message>
        <source>読み込みを取り消しました。</source>
        <translation>Reading was cancelled.</translation>
    </message>
    <message>
        <source>サンプルの個数</source>
        <translation>Number of samples</translation>
    </message>
    <message>
        <source>サンプルの個数が不正です。</source>
        <translation>The number of samples is not valid.</translation>
    </message>
    <message>
        <source>変量</source>
        <translation>Value</translation>
    </message>
    <message>
        <source>変量が不正です。</source>
        <translation>The value is not valid.</translation>
    </message>
    <message>
        <source>error</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>information</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>version</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>クリップボードに表がありません。</source>
        <translation>The clipboard holds no table.</translation>
    </message>
    <message>
        <source>ﾌｧｲﾙ名または番号が不正です。(ｺｰﾄﾞ %1)</source>
        <translation>Bad file name or number. (code %1)</translation>
    </message>
    <message>
        <source>ﾌｧｲﾙが見つかりません。(ｺｰﾄﾞ %1)</source>
        <translation>File not found. (code %1)</translation>
    </message>
    <message>
        <source>ﾌｧｲﾙﾓｰﾄﾞが不正です。(ｺｰﾄﾞ %1)</source>
        <translation>Bad file mode. (code %1)</translation>
    </message>
    <message>
        <source>ﾌｧｲﾙは既に開かれています。(ｺｰﾄﾞ %1)</source>
        <translation>The file is already open. (code %1)</translation>
    </message>
    <message>
        <source>ﾃﾞﾊﾞｲｽI/Oｴﾗｰです。(ｺｰﾄﾞ %1)</source>
        <translation>Device I/O error. (code %1)</translation>
    </message>
    <message>
        <source>既に同名のﾌｧｲﾙが存在しています。(ｺｰﾄﾞ %1)</source>
        <translation>A file of that name already exists. (code %1)</translation>
    </message>
    <message>
        <source>ﾃﾞｨｽｸの空き容量が不足しています。(ｺｰﾄﾞ %1)</source>
        <translation>Not enough free space on the disk. (code %1)</translation>
    </message>
    <message>
        <source>ﾌｧｲﾙにこれ以上ﾃﾞｰﾀがありません。(ｺｰﾄﾞ %1)</source>
        <translation>The file has no more data. (code %1)</translation>
    </message>
    <message>
        <source>ﾌｧｲﾙが多すぎます。(ｺｰﾄﾞ %1)</source>
        <translation>Too many files. (code %1)</translation>
    </message>
    <message>
        <source>ﾃﾞﾊﾞｲｽが準備されていません。(ｺｰﾄﾞ %1)</source>
        <translation>The device is not available. (code %1)</translation>
    </message>
    <message>
        <source>出力先が読み込み中の入力と同じファイルです。</source>
        <translation>The output is the same file as the input being read.</translation>
    </message>
    <message>
        <source>書き込みができません。(ｺｰﾄﾞ %1)</source>
        <translation>Cannot write. (code %1)</translation>
    </message>
    <message>
        <source>ﾃﾞｨｽｸが準備されていません。(ｺｰﾄﾞ %1)</source>
        <translation>The disk is not ready. (code %1)</translation>
    </message>
    <message>
        <source>ﾃﾞｨｽｸは変更できません。(ｺｰﾄﾞ %1)</source>
        <translation>Cannot change to another disk. (code %1)</translation>
    </message>
    <message>
        <source>ﾊﾟｽが無効です。(ｺｰﾄﾞ %1)</source>
        <translation>The path is not valid. (code %1)</translation>
    </message>
    <message>
        <source>ﾊﾟｽが見つかりません。(ｺｰﾄﾞ %1)</source>
        <translation>Path not found. (code %1)</translation>
    </message>
    <message>
        <source>ｴﾗｰが発生しました。(ｺｰﾄﾞ %1)</source>
        <translation>An error occurred. (code %1)</translation>
    </message>
    <message>
        <source>%1行目 %2番目の値 &quot;%3&quot; は見出しのようです。見出しのある表は「ファイル」メニューの「表を読み込む」で読み込めます。</source>
        <translation>Line %1, value %2 &quot;%3&quot; looks like a heading. A table with headings is read with File &gt; Import Table.</translation>
    </message>
    <message>
        <source>%1行目 %2番目の値 &quot;%3&quot; は見出しのようです。見出しのある表は --table を付けると読み込めます。</source>
        <translation>Line %1, value %2 &quot;%3&quot; looks like a heading. A table with a header row can be read with --table.</translation>
    </message>
    <message>
        <source>%1行目 %2番目の値 &quot;%3&quot; は数値ではありません。</source>
        <translation>Line %1, value %2 &quot;%3&quot; is not a number.</translation>
    </message>
    <message>
        <source>%1行目のサンプル数 %2 は 2～%3 の範囲外です。</source>
        <translation>Line %1: the number of samples %2 is outside 2 to %3.</translation>
    </message>
    <message>
        <source>%1行目の変量数 %2 は 2～%3 の範囲外です。</source>
        <translation>Line %1: the number of variables %2 is outside 2 to %3.</translation>
    </message>
    <message>
        <source>ﾌｧｲﾙ読込・保存 (変量読込)</source>
        <translation>Load or Save File (Load Data)</translation>
    </message>
    <message>
        <source>ﾌｧｲﾙ読込・保存 (変量保存)</source>
        <translation>Load or Save File (Save Data)</translation>
    </message>
    <message>
        <source>ﾌｧｲﾙ読込・保存 (解の保存)</source>
        <translation>Load or Save File (Save Results)</translation>
    </message>
    <message>
        <source>ﾌｧｲﾙ読込・保存</source>
        <translation>Load or Save File</translation>
    </message>
    <message>
        <source>使い方: pelmo 名前 左 上 モード
  名前   一時フォルダ (TEMP、なければ TMPDIR、なければシステムの一時フォルダ) にある
         目印ファイルの名前。フォルダを含まない名前に限ります (&quot;.&quot;、&quot;..&quot; は不可)。
  左 上  画面上の窓の位置 (twip、15 twip = 1 ピクセル)。整数。
  モード 0: 時間制限なし。N (正の整数): N 秒たっても目印が残っていればあきらめる。
目印がなくなると 0、時間制限で 1、引数が正しくなければ 2 で終了します。
環境変数 TESMERA_STARTER (プロセス番号:開始時刻) があれば、そのプログラムが
終わったときにも目印を待たずに 0 で終了します。
</source>
        <translation>Usage: pelmo NAME LEFT TOP MODE
  NAME      the name of the marker file in the temp folder (TEMP, else TMPDIR, else the
            system&apos;s temp folder). A name without folders (not &quot;.&quot; or &quot;..&quot;).
  LEFT TOP  the window&apos;s place on the screen (twips, 15 twips = 1 pixel). Integers.
  MODE      0: no time limit. N (a positive integer): give up when the marker is still there
            after N seconds.
Exits with 0 when the marker is gone, 1 at the time limit, 2 when the arguments are wrong.
When the environment variable TESMERA_STARTER (process id:start time) is set, also exits
with 0 as soon as that program ends, without waiting for the marker.
</translation>
    </message>
    <message>
        <source>使い方: sorvek 製品名(ID) 主版.副版   例: sorvek Tesmera(kanvo) 1.0</source>
        <translation>Usage: sorvek PRODUCT(ID) MAJOR.MINOR   Example: sorvek Tesmera(kanvo) 1.0</translation>
    </message>
    <message>
        <source>製品名と版がこのスイート (%1) と一致すれば 0、一致しなければ 1、引数の形が正しくなければ 2 で終了します。</source>
        <translation>Exits with 0 when the product and version match this suite (%1), 1 when they do not, and 2 when the arguments are malformed.</translation>
    </message>
    <message>
        <source>%1: このスイート (%2) の製品ではありません。</source>
        <translation>%1: not a product of this suite (%2).</translation>
    </message>
    <message>
        <source>%1: スイートの版 %2 と一致します。</source>
        <translation>%1: matches the suite&apos;s version %2.</translation>
    </message>
    <message>
        <source>%1: スイートの版 %2 と一致しません。</source>
        <translation>%1: does not match the suite&apos;s version %2.</translation>
    </message>
    <message>
        <source>オーバーフロー (overflow)</source>
        <translation>overflow</translation>
    </message>
    <message>
        <source>行列</source>
        <translation>Matrix</translation>
    </message>
    <message>
        <source>相関行列</source>
        <translation>Correlation matrix</translation>
    </message>
    <message>
        <source>分散共分散行列</source>
        <translation>Covariance matrix</translation>
    </message>
    <message>
        <source>データ</source>
        <translation>Data</translation>
    </message>
    <message>
        <source>%1 サンプル × %2 変量</source>
        <translation>%1 samples × %2 variables</translation>
    </message>
    <message>
        <source>主成分%1の残差 max|Sv-λv|/max|S|</source>
        <translation>Residual of PC%1 max|Sv-λv|/max|S|</translation>
    </message>
    <message>
        <source>固有ベクトルの直交性 max|V^T V-I|</source>
        <translation>Orthogonality of the eigenvectors max|V^T V-I|</translation>
    </message>
    <message>
        <source>対角和 trace S</source>
        <translation>Trace S</translation>
    </message>
    <message>
        <source>固有値の和 Σλ</source>
        <translation>Sum of the eigenvalues Σλ</translation>
    </message>
    <message>
        <source>固有値の和と対角和の差 |Σλ-trace S|</source>
        <translation>Sum of the eigenvalues less the trace |Σλ-trace S|</translation>
    </message>
    <message>
        <source>ヤコビ法の回転数</source>
        <translation>Jacobi rotations</translation>
    </message>
    <message>
        <source>%1 (上限 %2)</source>
        <translation>%1 (limit %2)</translation>
    </message>
    <message>
        <source>%1 (回転 %2)</source>
        <translation>%1 (%2 rotations)</translation>
    </message>
    <message>
        <source>行列式 (固有値の積)</source>
        <translation>Determinant (product of the eigenvalues)</translation>
    </message>
    <message>
        <source>残った最大の相対非対角要素 max|A(p,q)|/√|A(p,p)A(q,q)|</source>
        <translation>Largest relative off-diagonal element left max|A(p,q)|/√|A(p,p)A(q,q)|</translation>
    </message>
    <message>
        <source>%1 (収束の閾値 %2)</source>
        <translation>%1 (convergence threshold %2)</translation>
    </message>
    <message>
        <source>行列式</source>
        <translation>Determinant</translation>
    </message>
    <message>
        <source>主成分得点 (相関行列)</source>
        <translation>Component scores (correlation matrix)</translation>
    </message>
    <message>
        <source>主成分得点 (分散共分散行列, 平均を引いた得点)</source>
        <translation>Component scores (covariance matrix, centred scores)</translation>
    </message>
    <message>
        <source>主成分得点 (分散共分散行列, 平均を引かない得点)</source>
        <translation>Component scores (covariance matrix, uncentred scores)</translation>
    </message>
    <message>
        <source>主成分%1 (%2%)</source>
        <translation>PC%1 (%2%)</translation>
    </message>
    <message>
        <source>バリマックス回転後の負荷量 (相関行列, K = %1)</source>
        <translation>Loadings after varimax rotation (correlation matrix, K = %1)</translation>
    </message>
    <message>
        <source>負荷量 (相関行列, K = %1)</source>
        <translation>Loadings (correlation matrix, K = %1)</translation>
    </message>
    <message>
        <source>バリマックス回転後の負荷量 (分散共分散行列, 変数との相関, K = %1)</source>
        <translation>Loadings after varimax rotation (covariance matrix, correlations with the variables, K = %1)</translation>
    </message>
    <message>
        <source>負荷量 (分散共分散行列, 変数との相関, K = %1)</source>
        <translation>Loadings (covariance matrix, correlations with the variables, K = %1)</translation>
    </message>
    <message>
        <source>バリマックス回転後の負荷量 (分散共分散行列, 変数の単位, K = %1)</source>
        <translation>Loadings after varimax rotation (covariance matrix, units of the variables, K = %1)</translation>
    </message>
    <message>
        <source>負荷量 (分散共分散行列, 変数の単位, K = %1)</source>
        <translation>Loadings (covariance matrix, units of the variables, K = %1)</translation>
    </message>
    <message>
        <source>回転後の主成分%1</source>
        <translation>Rotated PC%1</translation>
    </message>
    <message>
        <source>主成分%1</source>
        <translation>PC%1</translation>
    </message>
    <message>
        <source>回転後の主成分%1 (%2%)</source>
        <translation>Rotated PC%1 (%2%)</translation>
    </message>
    <message>
        <source>主成分%1 の固有値は丸めの誤差で負になったため、負荷量を 0 としました。</source>
        <translation>The eigenvalue of PC%1 came out negative by rounding error; its loadings were set to 0.</translation>
    </message>
    <message>
        <source>バリマックス回転は反復の上限 (%1 回) に達し、収束していません。</source>
        <translation>The varimax rotation reached its limit of %1 iterations and has not converged.</translation>
    </message>
    <message>
        <source>大きな表の主成分分析 (%1)</source>
        <translation>Principal component analysis of a large table (%1)</translation>
    </message>
    <message>
        <source>表の主成分分析 (%1)</source>
        <translation>Principal component analysis of a table (%1)</translation>
    </message>
    <message>
        <source>サンプル: %1</source>
        <translation>Samples: %1</translation>
    </message>
    <message>
        <source>変量: %1</source>
        <translation>Variables: %1</translation>
    </message>
    <message>
        <source>得点: 全 %1 行</source>
        <translation>Scores: all %1 rows</translation>
    </message>
    <message>
        <source>得点 (標本): %1</source>
        <translation>Scores (sample): %1</translation>
    </message>
    <message>
        <source>全行の得点のファイル: %1</source>
        <translation>Scores of every row in: %1</translation>
    </message>
    <message>
        <source>主成分	固有値	寄与率	累積寄与率</source>
        <translation>Component	Eigenvalue	Proportion	Cumulative</translation>
    </message>
    <message>
        <source>負荷量 (%1、固有ベクトル × √固有値)</source>
        <translation>Loadings (%1, eigenvector × √eigenvalue)</translation>
    </message>
    <message>
        <source>変数</source>
        <translation>Variable</translation>
    </message>
    <message>
        <source>固有値・寄与率・累積寄与率</source>
        <translation>Eigenvalues, proportions and cumulative proportions</translation>
    </message>
    <message>
        <source>固有値=%1 ... [%2]</source>
        <translation>Eigenvalue %1 ... [%2]</translation>
    </message>
    <message>
        <source>寄与率=%1 ... [%2]</source>
        <translation>Proportion %1 ... [%2]</translation>
    </message>
    <message>
        <source>累積寄与率=%1 ... [%2]</source>
        <translation>Cumulative proportion %1 ... [%2]</translation>
    </message>
    <message>
        <source>負荷量 (固有ベクトル × √固有値)</source>
        <translation>Loadings (eigenvector × √eigenvalue)</translation>
    </message>
    <message>
        <source>負荷量(%1) %2 ... [%3]</source>
        <translation>Loading (%1) %2 ... [%3]</translation>
    </message>
    <message>
        <source>全 %1 行のうち、固定の種 %2 で選んだ %3 行の得点です。</source>
        <translation>The scores of %3 of the %1 rows, chosen with the fixed seed %2.</translation>
    </message>
    <message>
        <source>--scores に得点を書くファイルの名前がありません。</source>
        <translation>--scores needs the name of the file to write the scores to.</translation>
    </message>
    <message>
        <source>--threads にスレッドの数がありません。</source>
        <translation>--threads needs a number of threads.</translation>
    </message>
    <message>
        <source>--threads は 1 から 1024 までの数です: %1</source>
        <translation>--threads is a number from 1 to 1024: %1</translation>
    </message>
    <message>
        <source>--scores は --table と一緒に指定します。</source>
        <translation>--scores goes with --table.</translation>
    </message>
    <message>
        <source>第%1主成分</source>
        <translation>PC%1</translation>
    </message>
    <message>
        <source>共通性</source>
        <translation>Communality</translation>
    </message>
    <message>
        <source>二乗和</source>
        <translation>Sum of squares</translation>
    </message>
    <message>
        <source>寄与率</source>
        <translation>Proportion</translation>
    </message>
    <message>
        <source>カイザー基準 (固有値 1)</source>
        <translation>Kaiser criterion (eigenvalue 1)</translation>
    </message>
    <message>
        <source>カイザー基準 (固有値の平均 %1)</source>
        <translation>Kaiser criterion (mean eigenvalue %1)</translation>
    </message>
    <message>
        <source>平行分析 (%1パーセンタイル, 乱数 %2組, 種 %3)</source>
        <translation>Parallel analysis (%1th percentile, %2 random sets, seed %3)</translation>
    </message>
    <message>
        <source>共通性 (主成分1 の負荷量の二乗和)</source>
        <translation>Communality (sum of squared loadings of PC1)</translation>
    </message>
    <message>
        <source>共通性 (主成分1〜%1 の負荷量の二乗和)</source>
        <translation>Communality (sum of squared loadings of PC1 to PC%1)</translation>
    </message>
    <message>
        <source>変数	共通性</source>
        <translation>Variable	Communality</translation>
    </message>
    <message>
        <source>負荷量 (相関行列、固有ベクトル × √固有値)</source>
        <translation>Loadings (correlation matrix, eigenvector × √eigenvalue)</translation>
    </message>
    <message>
        <source>負荷量 (分散共分散行列、固有ベクトル × √固有値)</source>
        <translation>Loadings (covariance matrix, eigenvector × √eigenvalue)</translation>
    </message>
    <message>
        <source>主成分%1 の固有値は負 (丸めの誤差) なので、負荷量を 0 としました。</source>
        <translation>The eigenvalue of PC%1 is negative (a rounding error), so its loadings are set to 0.</translation>
    </message>
    <message>
        <source>残す主成分の数</source>
        <translation>Components to keep</translation>
    </message>
    <message>
        <source>平行分析: なし (大きな表では計算しません)</source>
        <translation>Parallel analysis: none (not computed for a large table)</translation>
    </message>
    <message>
        <source>平行分析: 線を描けませんでした。</source>
        <translation>Parallel analysis: the line could not be drawn.</translation>
    </message>
    <message>
        <source>累積寄与率 80% 以上: %1</source>
        <translation>Cumulative proportion 80% or more: %1</translation>
    </message>
    <message>
        <source>バリマックス回転: 回転する主成分がありません (2 個以上が必要です)。</source>
        <translation>Varimax rotation: no components to rotate (2 or more are needed).</translation>
    </message>
    <message>
        <source>バリマックス回転 (カイザーの正規化、主成分1〜%1)</source>
        <translation>Varimax rotation (Kaiser normalisation, PC1 to PC%1)</translation>
    </message>
    <message>
        <source>回転行列 (行: 主成分、列: 回転後の主成分)</source>
        <translation>Rotation matrix (rows: components, columns: rotated components)</translation>
    </message>
    <message numerus="yes">
        <source>反復: %n 回で収束しました。</source>
        <translation>
            <numerusform>Iterations: converged after %n iteration.</numerusform>
            <numerusform>Iterations: converged after %n iterations.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>反復: 上限の %n 回に達しました。収束していません。</source>
        <translation>
            <numerusform>Iterations: reached the limit of %n iteration. Not converged.</numerusform>
            <numerusform>Iterations: reached the limit of %n iterations. Not converged.</numerusform>
        </translation>
    </message>
    <message>
        <source>変数と主成分の相関 (負荷量 ÷ 標準偏差)</source>
        <translation>Correlations of variables and components (loading ÷ standard deviation)</translation>
    </message>
    <message>
        <source>使う主成分の数: %1 (指定)</source>
        <translation>Components used: %1 (given)</translation>
    </message>
    <message>
        <source>使う主成分の数: %1 (既定)</source>
        <translation>Components used: %1 (default)</translation>
    </message>
    <message>
        <source>回転後の第%1主成分</source>
        <translation>Rotated PC%1</translation>
    </message>
    <message>
        <source>%1 行 (最初の %2 行: %3)</source>
        <translation>%1 rows (the first %2: %3)</translation>
    </message>
    <message>
        <source>全行の得点は %1 にあります。</source>
        <translation>The scores of every row are in %1.</translation>
    </message>
    <message>
        <source>注</source>
        <translation>Note</translation>
    </message>
    <message>
        <source>グループ</source>
        <translation>Group</translation>
    </message>
    <message>
        <source>負荷量</source>
        <translation>Loadings</translation>
    </message>
    <message>
        <source>第%1主成分 の固有値は負 (丸めの誤差) なので、負荷量を 0 としました。</source>
        <translation>The eigenvalue of PC%1 is negative (a rounding error), so its loadings are set to 0.</translation>
    </message>
    <message>
        <source>変数と主成分の相関</source>
        <translation>Variable-component correlations</translation>
    </message>
    <message>
        <source>共通性 (第1主成分)</source>
        <translation>Communality (PC1)</translation>
    </message>
    <message>
        <source>共通性 (第1〜第%1主成分)</source>
        <translation>Communality (PC1 to PC%1)</translation>
    </message>
    <message>
        <source>主成分の数</source>
        <translation>Components</translation>
    </message>
    <message>
        <source>平行分析</source>
        <translation>Parallel analysis</translation>
    </message>
    <message>
        <source>カイザー基準</source>
        <translation>Kaiser criterion</translation>
    </message>
    <message>
        <source>なし (大きな表では計算しません)</source>
        <translation>none (not computed for a large table)</translation>
    </message>
    <message>
        <source>線を描けませんでした</source>
        <translation>the line could not be drawn</translation>
    </message>
    <message>
        <source>累積寄与率 80% 以上</source>
        <translation>Cumulative proportion 80% or more</translation>
    </message>
    <message>
        <source>使う主成分の数</source>
        <translation>Components used</translation>
    </message>
    <message>
        <source>バリマックス回転</source>
        <translation>Varimax rotation</translation>
    </message>
    <message>
        <source>反復回数</source>
        <translation>Iterations</translation>
    </message>
    <message>
        <source>収束</source>
        <translation>Convergence</translation>
    </message>
    <message>
        <source>収束しました</source>
        <translation>converged</translation>
    </message>
    <message>
        <source>反復の上限に達しました</source>
        <translation>reached the iteration limit</translation>
    </message>
    <message>
        <source>回転行列</source>
        <translation>Rotation matrix</translation>
    </message>
    <message>
        <source>回転後の主成分得点</source>
        <translation>Rotated component scores</translation>
    </message>
    <message>
        <source>概要</source>
        <translation>Summary</translation>
    </message>
    <message>
        <source>行列種別</source>
        <translation>Matrix kind</translation>
    </message>
    <message>
        <source>説明変量</source>
        <translation>Variables</translation>
    </message>
    <message>
        <source>サンプル</source>
        <translation>Sample</translation>
    </message>
    <message>
        <source>変数名</source>
        <translation>Variable names</translation>
    </message>
    <message>
        <source>欠損値で除いた行</source>
        <translation>Rows left out for missing values</translation>
    </message>
    <message>
        <source>固有値</source>
        <translation>Eigenvalue</translation>
    </message>
    <message>
        <source>累積寄与率</source>
        <translation>Cumulative</translation>
    </message>
    <message>
        <source>固有ベクトル</source>
        <translation>Eigenvectors</translation>
    </message>
    <message>
        <source>主成分得点</source>
        <translation>Component scores</translation>
    </message>
    <message numerus="yes">
        <source>変数に選んだ列が %n 列です。変数は 2 個以上必要です。</source>
        <translation>
            <numerusform>%n column is chosen as a variable. At least 2 variables are needed.</numerusform>
            <numerusform>%n columns are chosen as variables. At least 2 variables are needed.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>数値の列が %n 列です。変数は 2 個以上必要です。</source>
        <translation>
            <numerusform>The table has %n numeric column. At least 2 variables are needed.</numerusform>
            <numerusform>The table has %n numeric columns. At least 2 variables are needed.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>サンプルが %n 行です (欠損値のため除いた行 %1 行)。サンプルは 2 行以上必要です。</source>
        <translation>
            <numerusform>There is %n sample (rows left out for missing values: %1). At least 2 samples are needed.</numerusform>
            <numerusform>There are %n samples (rows left out for missing values: %1). At least 2 samples are needed.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>サンプルが %n 行です。サンプルは 2 行以上必要です。</source>
        <translation>
            <numerusform>There is %n sample. At least 2 samples are needed.</numerusform>
            <numerusform>There are %n samples. At least 2 samples are needed.</numerusform>
        </translation>
    </message>
    <message>
        <source>表のファイルが読んでいる間に変わりました。</source>
        <translation>The table file changed while it was read.</translation>
    </message>
    <message>
        <source>精度の確認</source>
        <translation>Accuracy check</translation>
    </message>
    <message>
        <source>グラフを描くプログラム tesmera-plot が時間内に終わらないので止めました。出力ファイルはそのままです。</source>
        <translation>The chart program tesmera-plot did not finish in time and was stopped. The output file is unchanged.</translation>
    </message>
    <message>
        <source>グラフを描くプログラム tesmera-plot の出力が画像ではありません。出力ファイルはそのままです。</source>
        <translation>The chart program tesmera-plot did not write an image. The output file is unchanged.</translation>
    </message>
    <message>
        <source>値が大きすぎるか小さすぎるため、分散共分散行列では計算できません。相関行列なら計算できます。</source>
        <translation>The values are too large or too small for the covariance matrix. The correlation matrix works.</translation>
    </message>
    <message>
        <source>列 %1 は初めの行では文字の列ですが、%2行目に数値があります。</source>
        <translation>Column %1 is a text column in its first rows, but row %2 holds a number.</translation>
    </message>
    <message>
        <source>%1行目が長すぎます (一行 %2 MiB まで)。</source>
        <translation>Row %1 is too long (a row may have up to %2 MiB).</translation>
    </message>
    <message>
        <source>--header は yes か no です: %1</source>
        <translation>--header is yes or no: %1</translation>
    </message>
    <message>
        <source>使い方: tesmera-cli [--correlation] [--report | --listing | --variables]
                   [--encoding cp932|utf-8] [-o FILE] DATAFILE
       tesmera-cli [--correlation] --plot scree|scores|biplot [--pc I,J]
                   -o FILE.svg|FILE.png DATAFILE
       tesmera-cli [--correlation] --check DATAFILE
       tesmera-cli [--correlation] --loadings [--components K] [--rotate varimax]
                   [-o FILE] DATAFILE
       tesmera-cli [--correlation] --json [--components K] [--rotate varimax]
                   [-o FILE] DATAFILE
       tesmera-cli [--correlation] --export FILE.xlsx|FILE.csv [--components K]
                   [--rotate varimax] DATAFILE
       tesmera-cli --table [--columns NAME,...] [--label NAME | --no-label]
                   [--group NAME] [--header yes|no] [--scores FILE.csv]
                   [--threads N] [--quiet]
                   [その他のオプション] TABLEFILE
       tesmera-cli --help | --version

変量ファイル DATAFILE を読み、主成分分析の結果を書き出します。
DATAFILE が - のときは標準入力から読みます。
--table のときは、見出しの行と一行に一つのサンプルを持つ表 TABLEFILE (CSV、TSV、
セミコロン区切り。UTF-8 か cp932) を読みます。TABLEFILE が - のときも標準入力です。

  --correlation    相関行列で分析する (既定は分散共分散行列)
  --report         結果レポートを書く (既定。文字コードの既定は cp932)
  --listing        解の確認の一覧を書く (文字コードの既定は utf-8)
  --variables      変量確認の一覧を書く (分析はしない。文字コードの既定は utf-8)
  --encoding ENC   出力の文字コード: cp932 または utf-8
  -o FILE          FILE に書く (既定は標準出力。FILE が - のときも標準出力)
  --plot KIND      グラフを FILE に描く: scree (スクリープロット)、scores (主成分得点)、
                   biplot (バイプロット)。FILE の拡張子 .svg か .png で形式が決まる。
                   -o - のときは SVG を標準出力に書く
  --pc I,J         scores と biplot で描く二つの主成分 (既定は 1,2)
  --check          結果の精度の表を書く (残差、直交性、固有値の和と対角和など)
  --loadings       負荷量 (固有ベクトル × √固有値) の表 (分散共分散行列のときは変数と
                   主成分の相関の表も)、カイザー基準・平行分析・累積寄与率 80% による
                   残す主成分の数、最初の K 個の主成分の共通性を書く
  --components K   共通性と回転に使う主成分の数 (1 から変数の数まで。既定は平行分析
                   による数。--loadings、--json、--export で使う)
  --rotate varimax 最初の K 個 (2 個以上) の負荷量をバリマックス回転 (カイザーの
                   正規化つき) し、回転後の負荷量、回転行列、二乗和、反復回数を書く
  --json           結果を一つの JSON オブジェクトで書く (UTF-8。変数名とサンプル名、
                   負荷量、共通性、残す主成分の数つき)
  --export FILE    結果を表計算用に FILE に書く: .xlsx (シートごとに表) か .csv
                   (BOM つき UTF-8、表を順に並べる)。負荷量などの表も含む
  --table          DATAFILE を表として読む
  --columns LIST   変数にする列の名前をコンマ区切りで (既定は数値の列すべて)
  --label NAME     サンプル名にする列 (既定は、名前のない先頭の列が 1, 2, 3, ... の
                   行番号ならその列、でなければ値がすべて異なる最初の文字の列。
                   NAME が &quot;&quot; のときは名前のない列)
  --no-label       サンプル名を列から取らない (データの行番号になる)
  --group NAME     グループにする列
  --header yes|no  1行目が見出しかどうか (既定は表から判断する)
                   変数に欠損値 (空、NA、NaN、nan、N/A、NULL、#N/A) のある行は除き、
                   その行番号を標準エラーに書く。桁区切りのある数値 (1,234) は数値と
                   して読まず、その列を知らせる
  --scores FILE    残ったすべての行の主成分得点を CSV の FILE に書く (表の大きさに
                   よらない)
  --threads N      大きな表を N スレッドで読む (既定は使える CPU の数)
  --quiet          大きな表を読む間の進み具合を標準エラーに書かない
  --help           この説明を表示する
  --version        バージョンを表示する

終了コード: 0 成功、1 分析できない、2 使い方の誤り、3 ファイルのエラー
</source>
        <translation>Usage: tesmera-cli [--correlation] [--report | --listing | --variables]
                   [--encoding cp932|utf-8] [-o FILE] DATAFILE
       tesmera-cli [--correlation] --plot scree|scores|biplot [--pc I,J]
                   -o FILE.svg|FILE.png DATAFILE
       tesmera-cli [--correlation] --check DATAFILE
       tesmera-cli [--correlation] --loadings [--components K] [--rotate varimax]
                   [-o FILE] DATAFILE
       tesmera-cli [--correlation] --json [--components K] [--rotate varimax]
                   [-o FILE] DATAFILE
       tesmera-cli [--correlation] --export FILE.xlsx|FILE.csv [--components K]
                   [--rotate varimax] DATAFILE
       tesmera-cli --table [--columns NAME,...] [--label NAME | --no-label]
                   [--group NAME] [--header yes|no] [--scores FILE.csv]
                   [--threads N] [--quiet]
                   [other options] TABLEFILE
       tesmera-cli --help | --version

Reads the variables file DATAFILE and writes the results of a principal
component analysis. When DATAFILE is -, reads standard input.
With --table, reads a table TABLEFILE with a header row and one sample per row
(CSV, TSV or separated by semicolons; UTF-8 or cp932). A TABLEFILE of - is
standard input too.

  --correlation    analyse the correlation matrix (default: covariance matrix)
  --report         write the results report (default; encoding cp932 by default)
  --listing        write the listing of the results (encoding utf-8 by default)
  --variables      write the listing of the data (no analysis; utf-8 by default)
  --encoding ENC   encoding of the output: cp932 or utf-8
  -o FILE          write to FILE (default: standard output, as for a FILE of -)
  --plot KIND      draw a chart into FILE: scree (scree plot), scores (component
                   scores), biplot (biplot). The ending of FILE, .svg or .png,
                   gives the format. With -o -, writes SVG to standard output
  --pc I,J         the two components drawn by scores and biplot (default 1,2)
  --check          write the table of accuracy (residuals, orthogonality, sum of
                   the eigenvalues against the trace, ...)
  --loadings       write the loadings (eigenvector x sqrt(eigenvalue)) (with the
                   covariance matrix also the correlations of the variables with
                   the components), the number of components to keep by the
                   Kaiser rule, parallel analysis and 80% cumulative proportion,
                   and the communalities of the first K components
  --components K   the number of components for the communalities and the
                   rotation (1 to the number of variables; default: the number
                   from parallel analysis; used by --loadings, --json, --export)
  --rotate varimax rotate the loadings of the first K components (2 or more)
                   by varimax (with Kaiser normalization) and write the rotated
                   loadings, the rotation matrix, the sums of squares and the
                   number of iterations
  --json           write the results as one JSON object (UTF-8, with the names
                   of the variables and samples, the loadings, the communalities
                   and the numbers of components to keep)
  --export FILE    write the results for a spreadsheet into FILE: .xlsx (a sheet
                   per table) or .csv (UTF-8 with a BOM, the tables in turn),
                   the tables of the loadings and the like included
  --table          read DATAFILE as a table
  --columns LIST   the columns to use as variables, separated by commas
                   (default: every numeric column)
  --label NAME     the column of the sample names (default: an unnamed first
                   column of the row numbers 1, 2, 3, ..., else the first text
                   column whose values all differ; NAME &quot;&quot; is the unnamed column)
  --no-label       take no sample names from a column (data row numbers instead)
  --group NAME     the column of the groups
  --header yes|no  whether the first row is a header (default: judged on the table)
                   Rows with a missing value (empty, NA, NaN, nan, N/A, NULL,
                   #N/A) in a variable are left out, and their row numbers written
                   to standard error. Numbers with thousands separators (1,234)
                   are not read as numbers; their column is named
  --scores FILE    write the component scores of every row kept into the CSV
                   file FILE (a table of any size)
  --threads N      read a large table with N threads (default: the CPUs at hand)
  --quiet          write no progress to standard error while reading a large
                   table
  --help           show this help
  --version        show the version

Exit status: 0 success, 1 cannot analyse, 2 usage error, 3 file error
</translation>
    </message>
    <message>
        <source>列 %1 の値は桁区切りのある数値のようです (%2行目 &quot;%3&quot;)。桁区切りを除いた表にするか、使う列を選んでください。</source>
        <translation>The values of column %1 look like numbers with thousands separators (row %2: &quot;%3&quot;). Remove the separators from the table, or choose the columns to use.</translation>
    </message>
    <message>
        <source>%1%2Copyright (C) 2024 Tesmera 開発チーム%2本ソフトウェアは無保証で提供されます。</source>
        <translation>%1%2Copyright (C) 2024 the Tesmera developers%2This software comes with no warranty.</translation>
    </message>
    <message>
        <source>片側ヤコビ法 (コレスキー因子) の掃引数</source>
        <translation>Sweeps of the one-sided Jacobi method (Cholesky factor)</translation>
    </message>
    <message>
        <source>--scores は --variables と一緒には指定できません。</source>
        <translation>--scores cannot be given with --variables.</translation>
    </message>
    <message>
        <source>出力に cp932 で書けない文字があります。--encoding utf-8 なら書けます。</source>
        <translation>The output has characters that cp932 cannot write. It can be written with --encoding utf-8.</translation>
    </message>
    <message>
        <source>因子の列の間に残った最大の余弦 max|gₚ·g_q|/(‖gₚ‖‖g_q‖)</source>
        <translation>Largest cosine left between the factor&apos;s columns max|gₚ·g_q|/(‖gₚ‖‖g_q‖)</translation>
    </message>
    <message>
        <source>変数が 1 個しかないため、KMO とバートレットの球面性検定は計算できません。</source>
        <translation>There is only one variable: KMO and Bartlett&apos;s test of sphericity cannot be computed.</translation>
    </message>
    <message>
        <source>分散が 0 の変数があり相関係数が定まらないため、KMO とバートレットの球面性検定は計算できません。</source>
        <translation>A variable has no variance, so its correlations are undefined: KMO and Bartlett&apos;s test of sphericity cannot be computed.</translation>
    </message>
    <message>
        <source>相関行列が特異 (逆行列がなく行列式が 0) のため、KMO とバートレットの球面性検定は計算できません。</source>
        <translation>The correlation matrix is singular (no inverse, determinant 0): KMO and Bartlett&apos;s test of sphericity cannot be computed.</translation>
    </message>
    <message>
        <source>標本数が変数の数に比べて少なすぎるため、KMO とバートレットの球面性検定は計算できません。</source>
        <translation>Too few samples for the number of variables: KMO and Bartlett&apos;s test of sphericity cannot be computed.</translation>
    </message>
    <message>
        <source>すばらしい</source>
        <translation>marvelous</translation>
    </message>
    <message>
        <source>価値がある</source>
        <translation>meritorious</translation>
    </message>
    <message>
        <source>中程度</source>
        <translation>middling</translation>
    </message>
    <message>
        <source>平凡</source>
        <translation>mediocre</translation>
    </message>
    <message>
        <source>みじめ</source>
        <translation>miserable</translation>
    </message>
    <message>
        <source>受け入れられない</source>
        <translation>unacceptable</translation>
    </message>
    <message>
        <source>標本の妥当性 (相関行列から)</source>
        <translation>Sampling adequacy (from the correlation matrix)</translation>
    </message>
    <message>
        <source>KMO (全体): %1 (%2)</source>
        <translation>KMO (overall): %1 (%2)</translation>
    </message>
    <message>
        <source>変数	KMO</source>
        <translation>Variable	KMO</translation>
    </message>
    <message>
        <source>バートレットの球面性検定: χ² = %1、自由度 = %2、p 値 = %3</source>
        <translation>Bartlett&apos;s test of sphericity: χ² = %1, df = %2, p = %3</translation>
    </message>
    <message>
        <source>標本の妥当性</source>
        <translation>Sampling adequacy</translation>
    </message>
    <message>
        <source>全体</source>
        <translation>Overall</translation>
    </message>
    <message>
        <source>バートレットの球面性検定 χ²</source>
        <translation>Bartlett&apos;s test of sphericity χ²</translation>
    </message>
    <message>
        <source>自由度</source>
        <translation>Degrees of freedom</translation>
    </message>
    <message>
        <source>p 値</source>
        <translation>p-value</translation>
    </message>
    <message>
        <source>相関の二乗平均</source>
        <translation>Mean squared correlation</translation>
    </message>
    <message>
        <source>開始点: %1 個 (回転前と乱数の回転) のうち %2 個が最大の基準値に達しました。</source>
        <translation>Starts: %2 of %1 (the unrotated one and random rotations) reached the highest criterion.</translation>
    </message>
    <message>
        <source>開始点の数</source>
        <translation>Starts</translation>
    </message>
    <message>
        <source>最大に達した開始点</source>
        <translation>Starts at the highest criterion</translation>
    </message>
    <message>
        <source>シートに入るのは %1 行までなので、ここまでの %2 行です。すべての行は CSV の書き出しにあります。</source>
        <translation>A sheet holds %1 rows, so these are the first %2. Every row is in the CSV export.</translation>
    </message>
    <message>
        <source>--divisor に除数がありません。</source>
        <translation>--divisor needs a divisor.</translation>
    </message>
    <message>
        <source>除数は m か m-1 です: %1</source>
        <translation>The divisor is m or m-1: %1</translation>
    </message>
    <message>
        <source>--divisor は --table と一緒に指定します。</source>
        <translation>--divisor goes with --table.</translation>
    </message>
    <message>
        <source>--divisor m-1 は --listing、--plot、--check、--loadings、--json、--export と一緒に指定します。</source>
        <translation>--divisor m-1 goes with --listing, --plot, --check, --loadings, --json or --export.</translation>
    </message>
    <message>
        <source>分散の除数</source>
        <translation>Divisor of the variances</translation>
    </message>
    <message>
        <source>分散の除数: %1</source>
        <translation>Divisor of the variances: %1</translation>
    </message>
    <message>
        <source>
表の分散の除数:
  --divisor m|m-1  表の分散と共分散をサンプル数 m (既定) か m - 1 (R の prcomp や
                   SPSS と同じ) で割る。--table のときだけ。m-1 は結果レポートと
                   変量確認の一覧 (--report、--variables) には使えない
</source>
        <translation>
Divisor of a table&apos;s variances:
  --divisor m|m-1  divide a table&apos;s variances and covariances by the number of
                   samples m (the default) or by m - 1 (as R&apos;s prcomp and SPSS
                   do). Only with --table; m-1 not with the report or the
                   variables listing (--report, --variables)
</translation>
    </message>
</context>
<context>
    <name>tesmera::BusyWindow</name>
    <message>
        <source>計算中です。</source>
        <translation>Computing...</translation>
    </message>
</context>
<context>
    <name>tesmera::Charts</name>
    <message>
        <source>相関行列</source>
        <translation>correlation matrix</translation>
    </message>
    <message>
        <source>分散共分散行列</source>
        <translation>covariance matrix</translation>
    </message>
    <message>
        <source>主成分得点</source>
        <translation>Component scores</translation>
    </message>
    <message>
        <source>平行分析 (%1パーセンタイル, 乱数 %2組, 種 %3)</source>
        <translation>Parallel analysis (%1th pct., %2 sets, seed %3)</translation>
    </message>
    <message>
        <source>カイザー基準 (固有値 1)</source>
        <translation>Kaiser (eigenvalue 1)</translation>
    </message>
    <message>
        <source>カイザー基準 (固有値の平均 %1)</source>
        <translation>Kaiser (mean eigenvalue %1)</translation>
    </message>
    <message>
        <source>スクリープロット (%1)</source>
        <translation>Scree Plot (%1)</translation>
    </message>
    <message>
        <source>固有値</source>
        <translation>Eigenvalue</translation>
    </message>
    <message>
        <source>主成分</source>
        <translation>Component</translation>
    </message>
    <message>
        <source>累積寄与率</source>
        <translation>Cumulative proportion</translation>
    </message>
    <message>
        <source>目安 K = %1 (%2)</source>
        <translation>Suggested K = %1 (%2)</translation>
    </message>
    <message>
        <source>平行分析</source>
        <translation>parallel analysis</translation>
    </message>
    <message>
        <source>カイザー基準</source>
        <translation>Kaiser criterion</translation>
    </message>
    <message>
        <source>バイプロット (%1, %2 × %3)</source>
        <translation>Biplot (%1, %2 × %3)</translation>
    </message>
    <message>
        <source>平均を引いた得点</source>
        <translation>centred scores</translation>
    </message>
    <message>
        <source>得点</source>
        <translation>scores</translation>
    </message>
    <message>
        <source>負荷量プロット (バリマックス回転)</source>
        <translation>Loading Plot (varimax rotation)</translation>
    </message>
    <message>
        <source>負荷量プロット</source>
        <translation>Loading Plot</translation>
    </message>
    <message>
        <source>ファイル名の拡張子は .png か .svg にしてください: %1</source>
        <translation>The file name must end in .png or .svg: %1</translation>
    </message>
    <message>
        <source>(%1 行から無作為に選んだ %2 行)</source>
        <translation>(a random %2 of %1 rows)</translation>
    </message>
</context>
<context>
    <name>tesmera::FrmChart</name>
    <message>
        <source>主成分の数 K:</source>
        <translation>Components K:</translation>
    </message>
    <message>
        <source>残す主成分の数の目安: 固有値が 1 (分散共分散行列では固有値の平均) を超える数、平行分析の線を超える数、累積寄与率が 80% に届く数</source>
        <translation>Suggested numbers of components to keep: eigenvalues above 1 (above their mean for the covariance matrix), above the parallel-analysis line, and the number whose cumulative proportion reaches 80%</translation>
    </message>
    <message>
        <source>バリマックス回転</source>
        <translation>Varimax rotation</translation>
    </message>
    <message>
        <source>最初の K 個の主成分の負荷量をバリマックス法で回転します (K が 2 以上のとき)</source>
        <translation>Rotates the loadings of the first K components by varimax (when K is 2 or more)</translation>
    </message>
    <message>
        <source>表示:</source>
        <translation>Show:</translation>
    </message>
    <message>
        <source>負荷量 (変数の単位)</source>
        <translation>Loadings (variable units)</translation>
    </message>
    <message>
        <source>変数との相関</source>
        <translation>Correlations with variables</translation>
    </message>
    <message>
        <source>横軸:</source>
        <translation>X axis:</translation>
    </message>
    <message>
        <source>縦軸:</source>
        <translation>Y axis:</translation>
    </message>
    <message>
        <source>表をコピー(&amp;T)</source>
        <translation>Copy &amp;Table</translation>
    </message>
    <message>
        <source>負荷量</source>
        <translation>Loadings</translation>
    </message>
    <message>
        <source>計算中</source>
        <translation>computing</translation>
    </message>
    <message>
        <source>なし</source>
        <translation>none</translation>
    </message>
    <message>
        <source>目安: カイザー基準 %1 ・ 平行分析 %2 ・ 累積寄与率80% %3</source>
        <translation>Suggested: Kaiser %1 · parallel analysis %2 · 80% cumulative %3</translation>
    </message>
    <message>
        <source>共通性 (K = %1)</source>
        <translation>Communality (K = %1)</translation>
    </message>
    <message>
        <source>二乗和</source>
        <translation>Sum of squares</translation>
    </message>
    <message>
        <source>寄与率</source>
        <translation>Proportion</translation>
    </message>
    <message>
        <source>負荷量の表をクリップボードにコピーしました。</source>
        <translation>The loadings table was copied to the clipboard.</translation>
    </message>
    <message>
        <source>グラフ</source>
        <translation>Chart</translation>
    </message>
    <message>
        <source>項目</source>
        <translation>Item</translation>
    </message>
    <message>
        <source>値</source>
        <translation>Value</translation>
    </message>
    <message>
        <source>スクリープロット</source>
        <translation>Scree Plot</translation>
    </message>
    <message>
        <source>主成分得点</source>
        <translation>Scores</translation>
    </message>
    <message>
        <source>バイプロット</source>
        <translation>Biplot</translation>
    </message>
    <message>
        <source>精度</source>
        <translation>Accuracy</translation>
    </message>
    <message>
        <source>サンプル名を表示</source>
        <translation>Show sample names</translation>
    </message>
    <message>
        <source>平均を引く</source>
        <translation>Subtract means</translation>
    </message>
    <message>
        <source>分散共分散行列の得点から各主成分の平均を引いて描きます</source>
        <translation>Draws the covariance matrix scores with the mean of each component subtracted</translation>
    </message>
    <message>
        <source>等尺</source>
        <translation>Equal scales</translation>
    </message>
    <message>
        <source>横軸と縦軸の 1 目盛りを同じ長さにします</source>
        <translation>Makes one unit as long on the X axis as on the Y axis</translation>
    </message>
    <message>
        <source>得点をコピー(&amp;C)</source>
        <translation>&amp;Copy Scores</translation>
    </message>
    <message>
        <source>保存(&amp;S)...</source>
        <translation>&amp;Save...</translation>
    </message>
    <message>
        <source>閉じる</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>主成分%1</source>
        <translation>PC%1</translation>
    </message>
    <message>
        <source>平行分析を計算しています...</source>
        <translation>Computing the parallel analysis...</translation>
    </message>
    <message>
        <source>平行分析の線は描けませんでした。</source>
        <translation>The parallel analysis line could not be drawn.</translation>
    </message>
    <message>
        <source>PNG 画像 (*.png)</source>
        <translation>PNG image (*.png)</translation>
    </message>
    <message>
        <source>SVG 画像 (*.svg)</source>
        <translation>SVG image (*.svg)</translation>
    </message>
    <message>
        <source>グラフの保存</source>
        <translation>Save Chart</translation>
    </message>
    <message>
        <source>主成分得点をクリップボードにコピーしました。</source>
        <translation>The component scores were copied to the clipboard.</translation>
    </message>
    <message>
        <source>%1 サンプル、変数 %2</source>
        <translation>%1 samples, %2 variables</translation>
    </message>
    <message>
        <source>主成分得点をクリップボードにコピーしました (%1 行から無作為に選んだ %2 行)。</source>
        <translation>Copied the component scores to the clipboard (a random %2 of %1 rows).</translation>
    </message>
</context>
<context>
    <name>tesmera::FrmFile</name>
    <message>
        <source>確認</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>%1 は既にあります。上書きしますか？</source>
        <translation>%1 already exists. Replace it?</translation>
    </message>
    <message>
        <source>はい</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>いいえ</source>
        <translation>No</translation>
    </message>
    <message>
        <source>cancel</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>tesmera::FrmImport</name>
    <message>
        <source>表の読み込み</source>
        <translation>Import Table</translation>
    </message>
    <message>
        <source>1行目は見出し</source>
        <translation>First row is a header</translation>
    </message>
    <message>
        <source>キャンセル</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>区切り:</source>
        <translation>Separator:</translation>
    </message>
    <message>
        <source>小数点:</source>
        <translation>Decimal mark:</translation>
    </message>
    <message>
        <source>文字コード:</source>
        <translation>Encoding:</translation>
    </message>
    <message>
        <source>サンプル名の列:</source>
        <translation>Sample names:</translation>
    </message>
    <message>
        <source>グループの列:</source>
        <translation>Groups:</translation>
    </message>
    <message>
        <source>変数にする列:</source>
        <translation>Columns used as variables:</translation>
    </message>
    <message>
        <source>先頭の行:</source>
        <translation>First rows:</translation>
    </message>
    <message>
        <source>(なし: 行番号)</source>
        <translation>(none: row numbers)</translation>
    </message>
    <message>
        <source>(なし)</source>
        <translation>(none)</translation>
    </message>
</context>
<context>
    <name>tesmera::FrmInvMat</name>
    <message>
        <source>ファイル(&amp;F)</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>表を読み込む(&amp;O)...</source>
        <translation>&amp;Import Table...</translation>
    </message>
    <message>
        <source>表を貼り付け(&amp;V)</source>
        <translation>&amp;Paste Table</translation>
    </message>
    <message>
        <source>結果を書き出す(&amp;E)...</source>
        <translation>&amp;Export Results...</translation>
    </message>
    <message>
        <source>グラフ(&amp;G)</source>
        <translation>&amp;Chart</translation>
    </message>
    <message>
        <source>グラフを表示(&amp;S)...</source>
        <translation>&amp;Show Chart...</translation>
    </message>
    <message>
        <source>説明変量の個数</source>
        <translation>Number of variables</translation>
    </message>
    <message>
        <source>変量入力</source>
        <translation>Enter Data</translation>
    </message>
    <message>
        <source>変量の入力</source>
        <translation>Enter the data</translation>
    </message>
    <message>
        <source>変量確認</source>
        <translation>Show Data</translation>
    </message>
    <message>
        <source>変量の確認</source>
        <translation>Show the data</translation>
    </message>
    <message>
        <source>変量読込</source>
        <translation>Load Data</translation>
    </message>
    <message>
        <source>変量の読込</source>
        <translation>Load the data from a file</translation>
    </message>
    <message>
        <source>変量保存</source>
        <translation>Save Data</translation>
    </message>
    <message>
        <source>変量の書出</source>
        <translation>Save the data to a file</translation>
    </message>
    <message>
        <source>解の計算</source>
        <translation>Compute</translation>
    </message>
    <message>
        <source>Tesmera諸元の計算</source>
        <translation>Compute the Tesmera results</translation>
    </message>
    <message>
        <source>解の確認</source>
        <translation>Show Results</translation>
    </message>
    <message>
        <source>解の保存</source>
        <translation>Save Results</translation>
    </message>
    <message>
        <source>解の書出</source>
        <translation>Save the results to a file</translation>
    </message>
    <message>
        <source>終了</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>help</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>説明書の表示</source>
        <translation>Show the manual</translation>
    </message>
    <message>
        <source>version</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>ﾊﾞｰｼﾞｮﾝの表示</source>
        <translation>Show the version</translation>
    </message>
    <message>
        <source>行列</source>
        <translation>Matrix</translation>
    </message>
    <message>
        <source>固有値・固有ﾍﾞｸﾄﾙ」の計算</source>
        <translation>Compute eigenvalues and eigenvectors</translation>
    </message>
    <message>
        <source>共分散</source>
        <translation>Cov.</translation>
    </message>
    <message>
        <source>素変量</source>
        <translation>Covariance matrix: the raw variables</translation>
    </message>
    <message>
        <source>相関</source>
        <translation>Cor.</translation>
    </message>
    <message>
        <source>標準化変量</source>
        <translation>Correlation matrix: the standardized variables</translation>
    </message>
</context>
<context>
    <name>tesmera::FrmLargeProgress</name>
    <message>
        <source>大きな表の計算</source>
        <translation>Large table</translation>
    </message>
    <message>
        <source>表を読んでいます...</source>
        <translation>Reading the table...</translation>
    </message>
    <message>
        <source>キャンセル</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>取り消しています...</source>
        <translation>Cancelling...</translation>
    </message>
    <message>
        <source>表を読んでいます... %1%</source>
        <translation>Reading the table... %1%</translation>
    </message>
    <message>
        <source>主成分得点を計算しています... %1%</source>
        <translation>Computing the component scores... %1%</translation>
    </message>
</context>
<context>
    <name>tesmera::QtTablePorts</name>
    <message>
        <source>Excel ブック (*.xlsx)</source>
        <translation>Excel workbook (*.xlsx)</translation>
    </message>
    <message>
        <source>CSV (コンマ区切り) (*.csv)</source>
        <translation>CSV (comma-separated) (*.csv)</translation>
    </message>
    <message>
        <source>表を読み込む</source>
        <translation>Import Table</translation>
    </message>
    <message>
        <source>表 (*.csv *.tsv *.txt);;CSV (*.csv);;TSV (*.tsv);;テキスト (*.txt);;すべてのファイル (*)</source>
        <translation>Tables (*.csv *.tsv *.txt);;CSV (*.csv);;TSV (*.tsv);;Text (*.txt);;All files (*)</translation>
    </message>
    <message>
        <source>結果を書き出す</source>
        <translation>Export Results</translation>
    </message>
</context>
</TS>
