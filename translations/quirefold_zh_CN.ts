<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en">
<context>
    <name>chapters</name>
    <message>
        <source>the folder &quot;%1&quot; lies more than %2 chapters deep (a link that leads back to a folder around it would nest for ever)</source>
        <translation>文件夹“%1”的章节嵌套超过 %2 层（指回外层文件夹的链接会无限嵌套下去）</translation>
    </message>
</context>
<context>
    <name>cli</name>
    <message>
        <source>%1: %2
%3
Run &quot;%1 --help&quot; for more.
</source>
        <translation>%1：%2
%3
运行“%1 --help”查看更多说明。
</translation>
    </message>
    <message>
        <source>Binds the numbered images of FOLDER (1.jpg, 2.png, 10.jpg ...), in the order of their numbers, into one PDF.
Without arguments it opens the window.
Exit status: 0 done, 1 the run failed (the earlier output stays as it was), 2 a usage error; stopped with Ctrl-C, it ends as Ctrl-C ends a program (130).</source>
        <translation>把文件夹中以数字命名的图片（1.jpg、2.png、10.jpg ……）按数字顺序合成一个 PDF。
不带参数时打开窗口。
退出状态：0 完成；1 生成失败（原有的输出文件保持不变）；2 用法错误；按 Ctrl-C 停止时，按 Ctrl-C 结束程序的惯例退出（130）。</translation>
    </message>
    <message>
        <source>Displays this help.</source>
        <translation>显示本帮助。</translation>
    </message>
    <message>
        <source>Write the PDF to FILE (default: %1 in the working directory; %2: standard output). A FILE that is neither a regular file nor a symbolic link to one is refused.</source>
        <translation>把 PDF 写入“文件”（默认：工作目录中的 %1；%2：标准输出）。既不是普通文件、也不是指向普通文件的符号链接的目标会被拒绝。</translation>
    </message>
    <message>
        <source>FILE</source>
        <translation>文件</translation>
    </message>
    <message>
        <source>FOLDER</source>
        <translation>文件夹</translation>
    </message>
    <message>
        <source>The folder of numbered images.</source>
        <translation>存放以数字命名的图片的文件夹。</translation>
    </message>
    <message>
        <source>no FOLDER given</source>
        <translation>没有给出文件夹</translation>
    </message>
    <message>
        <source>one FOLDER only, got %1</source>
        <translation>只能给出一个文件夹，却给出了 %1 个</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a folder</source>
        <translation>“%1”不是文件夹</translation>
    </message>
    <message>
        <source>Give every entry a bookmark named after its file (without it, only documents that have bookmarks of their own get one).</source>
        <translation>为每个文件加一个以其文件名命名的书签（不加此选项时，只有自带书签的文档才会得到一个）。</translation>
    </message>
    <message>
        <source>-o - writes the PDF to standard output, which is a terminal here: redirect it to a file (&gt; book.pdf) or pipe it to a program</source>
        <translation>-o - 把 PDF 写到标准输出，而这里的标准输出是终端：请把它重定向到文件（&gt; book.pdf）或用管道交给其他程序</translation>
    </message>
    <message>
        <source>the output &quot;%1&quot; is the entry &quot;%2&quot; of the folder: the PDF would replace it</source>
        <translation>输出文件“%1”就是文件夹中的“%2”：写入 PDF 会把它覆盖</translation>
    </message>
    <message>
        <source>Store the decoded pixels of lossily coded WebP, HEIC, AVIF and JPEG XL pictures exactly (without it, as a JPEG that looks the same, of at least 40 dB PSNR, and is no larger than one of quality 95).</source>
        <translation>按解码后的像素原样保存有损编码的 WebP、HEIC、AVIF 和 JPEG XL 图片（不加此选项时保存为看起来相同、PSNR 至少 40 dB、且不大于质量 95 的 JPEG）。</translation>
    </message>
    <message>
        <source>Give the PDF the title TEXT, which readers show in their title bar (default: the name of FOLDER; &quot;&quot;: no title).</source>
        <translation>给 PDF 加上标题“文本”，阅读器会在标题栏中显示它（默认：文件夹的名称；&quot;&quot;：不加标题）。</translation>
    </message>
    <message>
        <source>TEXT</source>
        <translation>文本</translation>
    </message>
    <message>
        <source>%1 given more than once</source>
        <translation>%1 给出了不止一次</translation>
    </message>
    <message>
        <source>Put every picture on a page of SIZE: A0 to A6, B5, Letter or Legal (in any letter case), or WIDTHxHEIGHT in mm, cm, in or pt (210x297mm, 8.5x11in, 400x300pt). Without it, each page is its picture&apos;s size. Documents (PDF, XPS, EPUB, SVG ...) keep their own pages under every layout option.</source>
        <translation>把每张图片放在“尺寸”大小的页面上：A0 至 A6、B5、Letter 或 Legal（大小写均可），或以 mm、cm、in 或 pt 为单位的 宽x高（210x297mm、8.5x11in、400x300pt）。不加此选项时，每页就是其图片的大小。文档（PDF、XPS、EPUB、SVG ……）在任何版面选项下都保留自己的页面。</translation>
    </message>
    <message>
        <source>SIZE</source>
        <translation>尺寸</translation>
    </message>
    <message>
        <source>The page of --page-size as SIZE gives it (portrait, the default), turned to landscape (landscape), or turned for each picture to match it (auto: landscape for a picture wider than tall). No effect without --page-size.</source>
        <translation>--page-size 的页面按“尺寸”给出的方向（portrait，默认）、转为横向（landscape），或按每张图片转向以与其相配（auto：宽大于高的图片用横向）。不加 --page-size 时不起作用。</translation>
    </message>
    <message>
        <source>How a picture fills its page less the margins, centred: into (the default) keeps its shape and fits it inside; fill keeps its shape and covers it, cut off at the margins; exact stretches it to it; shrink fits only pictures larger than it, enlarge only pictures smaller than it, the others staying at their own size (from their resolution or --dpi). No effect without --page-size.</source>
        <translation>图片如何填充页面除去边距后的区域（居中）：into（默认）保持比例、完整放入其中；fill 保持比例、铺满该区域，超出部分在边距处裁掉；exact 拉伸到该区域；shrink 只缩小比该区域大的图片，enlarge 只放大比该区域小的图片，其余图片保持原来的大小（按其分辨率或 --dpi）。不加 --page-size 时不起作用。</translation>
    </message>
    <message>
        <source>Keep at least LENGTH (in mm, cm, in or pt: 10mm, 0.5in) between every picture and each edge of its page (default 0). Without --page-size the page grows by LENGTH on every side.</source>
        <translation>每张图片与其页面各边之间至少留出“长度”（以 mm、cm、in 或 pt 为单位：10mm、0.5in；默认 0）。不加 --page-size 时，页面在每一边都加大“长度”。</translation>
    </message>
    <message>
        <source>LENGTH</source>
        <translation>长度</translation>
    </message>
    <message>
        <source>Take every picture at N dots per inch, whatever its file says: without --page-size its page is its pixels over N inches; with it, N gives the size that shrink and enlarge keep.</source>
        <translation>不论文件中怎么写，都按每英寸 N 点看待每张图片：不加 --page-size 时，页面是其像素数除以 N 所得的英寸数；加上时，N 决定 shrink 和 enlarge 保留的原大小。</translation>
    </message>
    <message>
        <source>%1: &quot;%2&quot; is not a page size: give A0 to A6, B5, Letter, Legal, or WIDTHxHEIGHT with a unit of mm, cm, in or pt (210x297mm)</source>
        <translation>%1：“%2”不是页面尺寸：请给出 A0 至 A6、B5、Letter、Legal，或带 mm、cm、in 或 pt 单位的 宽x高（210x297mm）</translation>
    </message>
    <message>
        <source>%1: &quot;%2&quot; is %3 × %4 pt, and a page side must be %5 to %6 pt</source>
        <translation>%1：“%2”为 %3 × %4 pt，而页面每边必须在 %5 至 %6 pt 之间</translation>
    </message>
    <message>
        <source>%1: &quot;%2&quot; is none of portrait, landscape, auto</source>
        <translation>%1：“%2”不是 portrait、landscape、auto 中的任何一个</translation>
    </message>
    <message>
        <source>%1: &quot;%2&quot; is none of into, fill, exact, shrink, enlarge</source>
        <translation>%1：“%2”不是 into、fill、exact、shrink、enlarge 中的任何一个</translation>
    </message>
    <message>
        <source>%1: &quot;%2&quot; is not a length: give a number with mm, cm, in or pt (10mm, 0.5in)</source>
        <translation>%1：“%2”不是长度：请给出带 mm、cm、in 或 pt 单位的数（10mm、0.5in）</translation>
    </message>
    <message>
        <source>%1: &quot;%2&quot; on every side leaves no room for the picture on a page whose shorter side is %3 pt</source>
        <translation>%1：每边“%2”会使较短边为 %3 pt 的页面上没有放图片的地方</translation>
    </message>
    <message>
        <source>%1: &quot;%2&quot; on every side leaves no room for the picture on a page of at most %3 pt a side</source>
        <translation>%1：每边“%2”会使每边至多 %3 pt 的页面上没有放图片的地方</translation>
    </message>
    <message>
        <source>%1: &quot;%2&quot; is not a resolution: give dots per inch, a number over 0 (300)</source>
        <translation>%1：“%2”不是分辨率：请给出每英寸点数，一个大于 0 的数（300）</translation>
    </message>
    <message>
        <source>Open the window instead, with FOLDER chosen (or the folder of the pictures given) and the working directory set to its parent, so that its PDF goes beside it; as Explorer&apos;s verb on a folder starts it, and as a folder dropped onto the program does.</source>
        <translation>改为打开窗口，并选好“文件夹”（或所给图片所在的文件夹），工作目录设为它的上一级文件夹，使生成的 PDF 放在它旁边；资源管理器中文件夹的右键菜单项就是这样启动本程序的，把文件夹拖到程序上也一样。</translation>
    </message>
    <message>
        <source>Downsample every picture drawn finer than N dots per inch, at the size its page draws it, to at most N (and more than N/2) dots per inch, averaging in linear light; none is enlarged, and one at or below N stays as it is. Without --jpeg-quality a downsampled picture is stored without loss, or as a JPEG that looks the same where its source was lossy (JPEG, lossy WebP, HEIC ...).</source>
        <translation>将页面上绘制精度高于每英寸 N 点的图片（按其页面绘制的尺寸计）降采样到每英寸至多 N 点（且高于 N/2 点），在线性光中取平均；不放大任何图片，精度不超过 N 的图片保持原样。未给 --jpeg-quality 时，降采样后的图片无损存储；若其来源为有损编码（JPEG、有损 WebP、HEIC ……），则存为看起来相同的 JPEG。</translation>
    </message>
    <message>
        <source>Store every picture as a JPEG of quality Q (1 to 100) where that is smaller than how it is stored without this option (a JPEG file is re-encoded only then), and every picture that --max-dpi downsamples as one; alpha stays a soft mask without loss.</source>
        <translation>凡存为质量 Q（1 到 100）的 JPEG 比不用此选项时的存储更小的图片，都存为该 JPEG（JPEG 文件仅在此时重新编码）；经 --max-dpi 降采样的图片也都存为该 JPEG；透明度仍作为无损软蒙版存储。</translation>
    </message>
    <message>
        <source>%1: &quot;%2&quot; is not a JPEG quality: give a whole number from %3 to %4</source>
        <translation>%1：“%2”不是 JPEG 质量：请给出 %3 到 %4 的整数</translation>
    </message>
    <message>
        <source>Recognising text: %1 of %2 pages, %3</source>
        <translation>正在识别文字：第 %1 页，共 %2 页，用时 %3</translation>
    </message>
    <message>
        <source>, about %1 left</source>
        <translation>，约剩 %1</translation>
    </message>
    <message>
        <source>Recognise the text of every picture page and lay it over the page, invisible, so that the PDF can be searched and its text copied; the page looks as it did. LANGS are Tesseract&apos;s languages joined by + (default, with --ocr alone: %1; chi_sim_vert for vertical Chinese). Documents keep their own text.</source>
        <translation>识别每个图片页面上的文字，并以不可见的文字层覆盖在页面上，使 PDF 可以搜索、文字可以复制；页面的样子不变。LANGS 是用 + 连接的 Tesseract 语言名（只写 --ocr 时默认为 %1；竖排中文用 chi_sim_vert）。文档保留自己的文字。</translation>
    </message>
    <message>
        <source>LANGS</source>
        <translation>LANGS</translation>
    </message>
    <message>
        <source>Displays version information.</source>
        <translation>显示版本信息。</translation>
    </message>
    <message>
        <source>Usage: %1 [OPTION]... [FOLDER]</source>
        <translation>用法：%1 [选项]... [文件夹]</translation>
    </message>
    <message>
        <source>Usage: %1</source>
        <translation>用法：%1</translation>
    </message>
    <message>
        <source>PICTURE</source>
        <translation>图片</translation>
    </message>
    <message>
        <source>Options:</source>
        <translation>选项：</translation>
    </message>
    <message>
        <source>Arguments:</source>
        <translation>参数：</translation>
    </message>
    <message>
        <source>%1: the language %2 is not installed, and no language is (in %3)</source>
        <translation>%1：没有安装语言 %2，而且（在 %3 中）一种语言也没有安装</translation>
    </message>
    <message>
        <source>%1: the language %2 is not installed; installed in %3: %4</source>
        <translation>%1：没有安装语言 %2；%3 中已安装的有：%4</translation>
    </message>
    <message>
        <source>--files-from names the entries instead of a FOLDER: give one or the other</source>
        <translation>--files-from 指定了要合成的文件，不能再给出文件夹：二者只能选一个</translation>
    </message>
    <message>
        <source>--null is for --files-from</source>
        <translation>--null 只能与 --files-from 一起使用</translation>
    </message>
    <message>
        <source>To bind the entries in the order of their names, add --order name.</source>
        <translation>要按文件名顺序生成，请加上 --order name。</translation>
    </message>
    <message>
        <source>Bind each sub-folder of FOLDER as a chapter: its entries, in the order of the others, in its place (by number: a sub-folder named by one); a sub-folder of a chapter is a chapter inside it (without this option a sub-folder fails the run). With --bookmarks, each chapter gets a bookmark named after it that holds those of its entries.</source>
        <translation>把 FOLDER 中的每个子文件夹作为一章加入：其中的文件按与其他文件相同的顺序排在该子文件夹的位置（按数字排序时，子文件夹须以数字命名）；章节里的子文件夹是其中的下一级章节（不加此选项时，子文件夹会使运行失败）。与 --bookmarks 一起使用时，每章得到一个以其名称命名的书签，其中包含该章各文件的书签。</translation>
    </message>
    <message>
        <source>The order of the entries: number (the default), by the whole number each name is, any other name failing the run; name, as a file manager sorts names (IMG_2 before IMG_10, 第二话 before 第十话); taken, by the time each photo was taken (a PDF&apos;s creation time), those without one after them by name; modified, by the time each file was last changed, then by name. Except by number, hidden files (.DS_Store, Thumbs.db, desktop.ini ...) are left out, and so are videos, audio and edit sidecars, each named as it is skipped.</source>
        <translation>文件的顺序：number（默认），按每个文件名所表示的整数排序，其他名称会使运行失败；name，按文件管理器的方式排序文件名（IMG_2 在 IMG_10 之前，第二话 在 第十话 之前）；taken，按每张照片的拍摄时间（PDF 为其创建时间）排序，没有拍摄时间的按文件名排在后面；modified，按每个文件的最后修改时间排序，再按文件名排序。除按数字排序外，隐藏文件（.DS_Store、Thumbs.db、desktop.ini 等）会被略过，视频、音频和编辑信息文件也会被跳过，并逐个列出。</translation>
    </message>
    <message>
        <source>Bind the entries, and the chapters, in the opposite order.</source>
        <translation>按相反的顺序合成文件和章节。</translation>
    </message>
    <message>
        <source>LIST</source>
        <translation>列表</translation>
    </message>
    <message>
        <source>Bind exactly the files that LIST names, in its order, instead of those of a FOLDER: one path a line, from the working directory (-: the list comes on standard input). A file listed twice is bound twice.</source>
        <translation>按“列表”中的顺序，只合成其中列出的文件，而不是某个文件夹中的文件：每行一个路径，相对于工作目录（-：从标准输入读取列表）。列出两次的文件会被合成两次。</translation>
    </message>
    <message>
        <source>The paths of --files-from each end in a NUL character, not a line end, as find -print0 writes them.</source>
        <translation>--files-from 中的每个路径以 NUL 字符结尾，而不是换行，与 find -print0 的输出相同。</translation>
    </message>
    <message>
        <source>standard input</source>
        <translation>标准输入</translation>
    </message>
    <message>
        <source>--files-from: cannot read %1: %2</source>
        <translation>--files-from：无法读取 %1：%2</translation>
    </message>
    <message>
        <source>--files-from: %1 lists no file</source>
        <translation>--files-from：%1 中没有列出任何文件</translation>
    </message>
    <message>
        <source>it does not exist</source>
        <translation>它不存在</translation>
    </message>
    <message>
        <source>it is a folder, not a file</source>
        <translation>它是文件夹，不是文件</translation>
    </message>
    <message>
        <source>it cannot be read</source>
        <translation>无法读取它</translation>
    </message>
    <message>
        <source>--files-from: &quot;%1&quot; (entry %2 of %3): %4</source>
        <translation>--files-from：“%1”（%3 中的第 %2 项）：%4</translation>
    </message>
    <message>
        <source>[OPTION]...</source>
        <translation>[选项]...</translation>
    </message>
    <message>
        <source>--page-labels labels the pages of chapters: add --chapters</source>
        <translation>--page-labels 为章节的页面加标签：请加上 --chapters</translation>
    </message>
    <message>
        <source>%1: &quot;%2&quot; is none of %3</source>
        <translation>%1：“%2”不是 %3 中的任何一个</translation>
    </message>
    <message>
        <source>Name TEXT as the PDF&apos;s author, in its Info dictionary and XMP metadata.</source>
        <translation>把“文本”作为 PDF 的作者，写入其 Info 字典和 XMP 元数据。</translation>
    </message>
    <message>
        <source>Give the PDF the subject (description) TEXT.</source>
        <translation>把“文本”作为 PDF 的主题（说明）。</translation>
    </message>
    <message>
        <source>Give the PDF the keywords TEXT (&quot;manga, volume 1&quot;).</source>
        <translation>把“文本”作为 PDF 的关键词（“manga, volume 1”）。</translation>
    </message>
    <message>
        <source>The reading direction readers open the PDF in: ltr (the default), or rtl, right to left, as manga and books in Arabic or Hebrew read, which readers that honour it show in spreads from the right and page through backwards.</source>
        <translation>阅读器打开 PDF 时的阅读方向：ltr（默认，从左到右），或 rtl，从右到左，如漫画以及阿拉伯文、希伯来文书籍的读法；支持它的阅读器会从右边开始显示跨页，并向后翻页。</translation>
    </message>
    <message>
        <source>How readers first show the pages: single, one page at a time; continuous, one column scrolled; two-page, spreads of pages 1-2, 3-4 ...; two-page-cover, the first page alone, then spreads 2-3, 4-5 ... as a printed book (without it, as the reader likes).</source>
        <translation>阅读器最初显示页面的方式：single，一次一页；continuous，单列连续滚动；two-page，跨页显示 1-2、3-4 ……；two-page-cover，第一页单独显示，然后跨页显示 2-3、4-5 ……，如同印刷的书（不加此选项时，由阅读器决定）。</translation>
    </message>
    <message>
        <source>With --chapters, label each chapter&apos;s pages by the chapter&apos;s name and the page in it (1-1, 1-2, 2-1 ...), which readers show in their page box; the pages outside every chapter keep their numbers.</source>
        <translation>与 --chapters 一起使用时，用章节名和章内页码为每章的页面加标签（1-1、1-2、2-1 ……），阅读器会在页码框中显示；不属于任何章节的页面保留其页码。</translation>
    </message>
    <message>
        <source>Make every grey and colour picture black and white at its own resolution, by an adaptive threshold that follows uneven light (Sauvola&apos;s, K from %1 to %2, default %3: the larger, the more of a faint stroke turns white), and store it as black-and-white pictures are, without loss in the smallest of JBIG2, CCITT G4 and Flate. With --ocr the text is read before. Documents keep their pages.</source>
        <translation>将每张灰度和彩色图片在其自身分辨率下变为黑白，所用的自适应阈值随不均匀的光线而变（Sauvola 法，K 为 %1 到 %2，默认 %3：K 越大，淡的笔画越多变为白色），并像黑白图片一样无损存储为 JBIG2、CCITT G4 和 Flate 中最小的一种。与 --ocr 同用时，先识别文字再变为黑白。文档保留自己的页面。</translation>
    </message>
    <message>
        <source>Turn every picture page by quarters so that its text stands upright: by Tesseract&apos;s script detector where it is sure of Latin text, else by reading a band of the page&apos;s lines at each turn with the languages of --ocr (default %1), so that Chinese and Japanese pages come out right too. The page is turned as it is shown, its picture kept as it is; a page without text, or where no turn reads clearly better, stays as it is.</source>
        <translation>将每个图片页面按四分之一圈旋转，使其文字正立：Tesseract 的文字方向检测确定是拉丁文字时按它的结果，否则在每个方向上用 --ocr 的语言（默认 %1）识别页面中间的一条文字行，取读得最清楚的方向，因此中文和日文页面也能转正。页面按显示的方式旋转，图片本身保持原样；没有文字的页面，或没有哪个方向明显更清楚的页面，保持原样。</translation>
    </message>
    <message>
        <source>Straighten every picture page whose text lines are askew by more than 0.1 degrees (up to 15 degrees either way): its picture is drawn again, turned, in linear light as --max-dpi averages, at the same size, and stored as a JPEG that looks the same where it was lossy, exactly otherwise; two-level scans stay two-level.</source>
        <translation>将文字行倾斜超过 0.1 度（两个方向各至多 15 度）的每个图片页面摆正：其图片以原尺寸重新绘制并旋转，像 --max-dpi 一样在线性光中取平均；原为有损编码的存为看起来相同的 JPEG，否则无损存储；黑白扫描仍为黑白。</translation>
    </message>
    <message>
        <source>%1: &quot;%2&quot; is not a threshold factor: give a number from %3 to %4</source>
        <translation>%1：“%2”不是阈值系数：请给出 %3 到 %4 之间的数</translation>
    </message>
</context>
<context>
    <name>disk_room</name>
    <message>
        <source>not enough room on the disk of &quot;%1&quot;: %2 free, at least %3 needed</source>
        <translation>“%1”所在的磁盘空间不足：剩余 %2，至少需要 %3</translation>
    </message>
    <message>
        <source>%1 KiB</source>
        <translation>%1 KiB</translation>
    </message>
    <message>
        <source>%1 GiB</source>
        <translation>%1 GiB</translation>
    </message>
    <message>
        <source>%1 MiB</source>
        <translation>%1 MiB</translation>
    </message>
</context>
<context>
    <name>document</name>
    <message>
        <source>it has no page that MuPDF can read</source>
        <translation>其中没有 MuPDF 能读取的页面</translation>
    </message>
    <message>
        <source>it is neither an image nor a document kind that MuPDF reads</source>
        <translation>它既不是图片，也不是 MuPDF 能读取的文档类型</translation>
    </message>
    <message>
        <source>it is protected by a password</source>
        <translation>它受密码保护</translation>
    </message>
    <message>
        <source>it holds an image of no width or height, which readers cannot draw</source>
        <translation>其中有一张宽度或高度为零的图片，阅读器无法绘制</translation>
    </message>
    <message>
        <source>its page tree is nested more than %1 levels deep</source>
        <translation>它的页面树嵌套超过 %1 层</translation>
    </message>
    <message>
        <source>its page tree holds an object that is not a page</source>
        <translation>它的页面树中有一个不是页面的对象</translation>
    </message>
    <message>
        <source>the file is damaged or incomplete, or not the kind its name says, and cannot be read (MuPDF: %1)</source>
        <translation>文件已损坏或不完整，或者不是文件名所示的类型，无法读取（MuPDF：%1）</translation>
    </message>
    <message>
        <source>page %1 cannot be drawn: its contents are damaged</source>
        <translation>第 %1 页无法显示：它的内容已损坏</translation>
    </message>
    <message>
        <source>page %1 cannot be drawn: the image or form &quot;%2&quot; it shows is damaged</source>
        <translation>第 %1 页无法显示：它显示的图像或表单“%2”已损坏</translation>
    </message>
</context>
<context>
    <name>entry</name>
    <message>
        <source>it is a folder, not an image or document</source>
        <translation>它是一个文件夹，不是图片或文档</translation>
    </message>
    <message>
        <source>it no longer exists</source>
        <translation>它已不存在</translation>
    </message>
    <message>
        <source>it is not a regular file (a pipe, socket or device)</source>
        <translation>它不是普通文件（而是管道、套接字或设备）</translation>
    </message>
    <message>
        <source>cannot open it: %1</source>
        <translation>无法打开：%1</translation>
    </message>
    <message>
        <source>cannot read it: %1</source>
        <translation>无法读取：%1</translation>
    </message>
    <message>
        <source>entry &quot;%1&quot;: %2</source>
        <translation>无法加入“%1”：%2</translation>
    </message>
    <message>
        <source>the file is empty (0 bytes): perhaps a copy or download that did not finish</source>
        <translation>文件是空的（0 字节）：可能是没有完成的复制或下载</translation>
    </message>
    <message>
        <source>no kind of entry takes it</source>
        <translation>没有哪一类条目能接收它</translation>
    </message>
</context>
<context>
    <name>failure</name>
    <message>
        <source>unknown error</source>
        <translation>未知错误</translation>
    </message>
    <message>
        <source>Quirefold: the folder was not opened</source>
        <translation>Quirefold：未能打开文件夹</translation>
    </message>
    <message>
        <source>Quirefold: the PDF was not made</source>
        <translation>Quirefold：PDF 没有生成</translation>
    </message>
    <message>
        <source>%1 in the folder %2 was not changed.</source>
        <translation>文件夹“%2”中的 %1 没有被改动。</translation>
    </message>
    <message>
        <source>By name, the entries go in the order a file manager shows them (IMG_2 before IMG_10, 第2话 before 第10话), each sub-folder as a chapter, and hidden files, videos and other files that are no pictures or documents are left out.</source>
        <translation>按文件名顺序生成时，文件按文件管理器显示的顺序排列（IMG_2 排在 IMG_10 之前，第2话 排在 第10话 之前），每个子文件夹作为一章，隐藏文件、视频以及其他不是图片或文档的文件会被跳过。</translation>
    </message>
    <message>
        <source>Bind by &amp;name</source>
        <translation>按文件名顺序生成(&amp;N)</translation>
    </message>
    <message>
        <source>There was no %1 in the folder %2, and none was made.</source>
        <translation>文件夹“%2”中原本没有 %1，这次也没有生成。</translation>
    </message>
</context>
<context>
    <name>image</name>
    <message>
        <source>damaged JPEG image: its markers end before its frame header</source>
        <translation>JPEG 图片已损坏：标记在帧头之前就结束了</translation>
    </message>
    <message>
        <source>cannot compress its pixels</source>
        <translation>无法压缩其像素</translation>
    </message>
    <message>
        <source>it is %1 × %2 pixels, more than the %3 million pixels it may have to be decoded</source>
        <translation>它有 %1 × %2 像素，超过了可解码的 %3 百万像素上限</translation>
    </message>
    <message>
        <source>it is %1 × %2 pixels, and PDF readers such as MuPDF show no picture wider or taller than %3 pixels</source>
        <translation>它是 %1 × %2 像素，而 MuPDF 等 PDF 阅读器不显示宽或高超过 %3 像素的图片</translation>
    </message>
    <message>
        <source>cannot make it black and white</source>
        <translation>无法将其变为黑白</translation>
    </message>
</context>
<context>
    <name>jpeg</name>
    <message>
        <source>truncated: the picture data ends early</source>
        <translation>文件不完整：图片数据提前结束</translation>
    </message>
    <message>
        <source>%1 data, which PDF readers do not show and MuPDF cannot decode (%2)</source>
        <translation>%1 数据：PDF 阅读器不显示它，MuPDF 也无法解码（%2）</translation>
    </message>
    <message>
        <source>baseline</source>
        <translation>基线</translation>
    </message>
    <message>
        <source>extended</source>
        <translation>扩展</translation>
    </message>
    <message>
        <source>progressive</source>
        <translation>渐进式</translation>
    </message>
    <message>
        <source>lossless</source>
        <translation>无损</translation>
    </message>
    <message>
        <source>hierarchical</source>
        <translation>分层</translation>
    </message>
    <message>
        <source>arithmetic-coded</source>
        <translation>算术编码</translation>
    </message>
    <message>
        <source>arithmetic-coded lossless</source>
        <translation>算术编码无损</translation>
    </message>
    <message>
        <source>arithmetic-coded hierarchical</source>
        <translation>算术编码分层</translation>
    </message>
    <message>
        <source>%1, %2-bit, %3-component JPEG</source>
        <translation>%1、%2 位、%3 分量的 JPEG</translation>
    </message>
</context>
<context>
    <name>mupdf</name>
    <message>
        <source>cannot start MuPDF: out of memory</source>
        <translation>无法启动 MuPDF：内存不足</translation>
    </message>
</context>
<context>
    <name>ocr</name>
    <message>
        <source>cannot load the text recognition languages %1 from &quot;%2&quot;</source>
        <translation>无法从“%2”载入文字识别语言 %1</translation>
    </message>
    <message>
        <source>the text recognizer failed on the picture</source>
        <translation>文字识别程序无法处理这张图片</translation>
    </message>
</context>
<context>
    <name>order</name>
    <message>
        <source>Skipped %1: a video, not a picture or a document</source>
        <translation>已跳过 %1：视频，不是图片或文档</translation>
    </message>
    <message>
        <source>Skipped %1: audio, not a picture or a document</source>
        <translation>已跳过 %1：音频，不是图片或文档</translation>
    </message>
    <message>
        <source>Skipped %1: a sidecar file of edits or metadata, not a picture or a document</source>
        <translation>已跳过 %1：编辑信息文件，不是图片或文档</translation>
    </message>
</context>
<context>
    <name>output</name>
    <message>
        <source>standard output</source>
        <translation>标准输出</translation>
    </message>
    <message>
        <source>cannot write &quot;%1&quot;: %2</source>
        <translation>无法写入“%1”：%2</translation>
    </message>
    <message>
        <source>the new file&apos;s cross-reference cannot be read back</source>
        <translation>无法读回新文件的交叉引用表</translation>
    </message>
    <message>
        <source>it is damaged</source>
        <translation>它已损坏</translation>
    </message>
    <message>
        <source>MuPDF could not write it: %1</source>
        <translation>MuPDF 无法写入：%1</translation>
    </message>
    <message>
        <source>it is a folder, not a regular file</source>
        <translation>它是文件夹，不是普通文件</translation>
    </message>
    <message>
        <source>it is a named pipe (FIFO), not a regular file</source>
        <translation>它是命名管道（FIFO），不是普通文件</translation>
    </message>
    <message>
        <source>it is a socket, not a regular file</source>
        <translation>它是套接字，不是普通文件</translation>
    </message>
    <message>
        <source>it is a device, not a regular file</source>
        <translation>它是设备，不是普通文件</translation>
    </message>
    <message>
        <source>it is not a regular file</source>
        <translation>它不是普通文件</translation>
    </message>
    <message>
        <source>the system took no more bytes</source>
        <translation>系统不再接受更多数据</translation>
    </message>
    <message>
        <source>cannot make &quot;%1&quot;: %2</source>
        <translation>无法创建“%1”：%2</translation>
    </message>
    <message>
        <source>cannot read back what was written: %1</source>
        <translation>无法读回已写入的内容：%1</translation>
    </message>
    <message>
        <source>too many symbolic links</source>
        <translation>符号链接层数过多</translation>
    </message>
    <message>
        <source>the folder &quot;%1&quot; does not exist</source>
        <translation>文件夹“%1”不存在</translation>
    </message>
    <message>
        <source>the file is open in another program (a PDF viewer, perhaps), which keeps it from being replaced: close it there, then try again</source>
        <translation>文件正在另一个程序（可能是 PDF 阅读器）中打开，因此无法替换：请在那个程序里关闭它，然后再试一次</translation>
    </message>
</context>
<context>
    <name>output_time</name>
    <message>
        <source>SOURCE_DATE_EPOCH is &quot;%1&quot;, which is not a count of seconds since 1970 up to the year 9999: unset it or give one, such as &quot;date +%s&quot; prints</source>
        <translation>SOURCE_DATE_EPOCH 的值是“%1”，不是自 1970 年起、到 9999 年为止的秒数：请取消这个变量，或者给出一个秒数，例如 “date +%s” 打印的那样</translation>
    </message>
</context>
<context>
    <name>page</name>
    <message>
        <source>its page of %1 × %2 pt is too long and narrow: at the largest side PDF readers take, %3 pt, the other would be under 1 pt</source>
        <translation>它的页面为 %1 × %2 pt，过于狭长：长边缩到 PDF 阅读器能接受的最大值 %3 pt 时，短边将不足 1 pt</translation>
    </message>
</context>
<context>
    <name>page_key</name>
    <message>
        <source>an underscore must stand between two digits</source>
        <translation>下划线只能位于两个数字之间</translation>
    </message>
    <message>
        <source>it has no digits where the number should be</source>
        <translation>应有数字的位置没有数字</translation>
    </message>
    <message>
        <source>only digits, one sign and white space around them may form it</source>
        <translation>只能由数字、一个正负号及其前后的空白组成</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a whole number (%2)</source>
        <translation>“%1”不是整数（%2）</translation>
    </message>
    <message>
        <source>entry &quot;%1&quot;: its name must be a page number, but %2</source>
        <translation>文件夹里的“%1”不是以数字命名的页面：%2</translation>
    </message>
</context>
<context>
    <name>page_order</name>
    <message>
        <source>cannot list the folder &quot;%1&quot;: %2</source>
        <translation>无法列出文件夹“%1”的内容：%2</translation>
    </message>
    <message>
        <source>the entry &quot;%1&quot; is the output file itself: writing the PDF would replace it</source>
        <translation>“%1”就是输出文件本身：写入 PDF 会把它覆盖</translation>
    </message>
    <message>
        <source>it is a folder that macOS leaves in archives</source>
        <translation>这是 macOS 在压缩包里留下的文件夹</translation>
    </message>
    <message>
        <source>it is a hidden file that macOS leaves</source>
        <translation>这是 macOS 留下的隐藏文件</translation>
    </message>
    <message>
        <source>it is a hidden file that Windows leaves</source>
        <translation>这是 Windows 留下的隐藏文件</translation>
    </message>
    <message>
        <source>it is a hidden file</source>
        <translation>这是隐藏文件</translation>
    </message>
    <message>
        <source>it has no number</source>
        <translation>名称里没有数字</translation>
    </message>
    <message>
        <source>it has more than one number</source>
        <translation>名称里不止一个数字</translation>
    </message>
    <message>
        <source>it has other characters around its number</source>
        <translation>数字前后还有其他字符</translation>
    </message>
    <message>
        <source>it has letters before its number</source>
        <translation>数字前面有字母</translation>
    </message>
    <message>
        <source>it has other characters before its number</source>
        <translation>数字前面有其他字符</translation>
    </message>
    <message>
        <source>it has letters after its number</source>
        <translation>数字后面有字母</translation>
    </message>
    <message>
        <source>it has other characters after its number</source>
        <translation>数字后面有其他字符</translation>
    </message>
    <message>
        <source>it is not written as a whole number</source>
        <translation>写法不是一个整数</translation>
    </message>
    <message>
        <source>%1 entries have names that are not page numbers:</source>
        <translation>有 %1 个文件的名称不是页码数字：</translation>
    </message>
    <message>
        <source>entry &quot;%1&quot;: %2</source>
        <translation>“%1”：%2</translation>
    </message>
    <message>
        <source>and %1 more</source>
        <translation>还有 %1 个</translation>
    </message>
    <message>
        <source>it writes its number in Chinese numerals, not digits</source>
        <translation>数字是用汉字写的，不是阿拉伯数字</translation>
    </message>
</context>
<context>
    <name>picture</name>
    <message>
        <source>it states a size of %1 × %2 pixels</source>
        <translation>它声明的尺寸为 %1 × %2 像素</translation>
    </message>
    <message>
        <source>truncated: the picture data ends early</source>
        <translation>文件不完整：图片数据提前结束</translation>
    </message>
    <message>
        <source>libheif cannot decode it: %1</source>
        <translation>libheif 无法解码它：%1</translation>
    </message>
    <message>
        <source>libjxl finds its data damaged</source>
        <translation>libjxl 发现其数据已损坏</translation>
    </message>
    <message>
        <source>it is none of the kinds decoded here</source>
        <translation>它不属于本程序解码的任何图片类型</translation>
    </message>
    <message>
        <source>there is not enough memory to decode it</source>
        <translation>内存不足，无法解码它</translation>
    </message>
    <message>
        <source>libwebp cannot decode a feature it uses</source>
        <translation>libwebp 无法解码它所用的某项功能</translation>
    </message>
    <message>
        <source>libwebp finds its data damaged</source>
        <translation>libwebp 发现其数据已损坏</translation>
    </message>
    <message>
        <source>libavif cannot decode it: %1</source>
        <translation>libavif 无法解码它：%1</translation>
    </message>
</context>
<context>
    <name>png</name>
    <message>
        <source>damaged PNG image: %1</source>
        <translation>PNG 图片已损坏：%1</translation>
    </message>
    <message>
        <source>cannot start inflating its pixel data</source>
        <translation>无法开始解压其像素数据</translation>
    </message>
    <message>
        <source>a row of its pixel data has an unknown filter type</source>
        <translation>像素数据中有一行的过滤类型未知</translation>
    </message>
    <message>
        <source>its pixel data is corrupt</source>
        <translation>像素数据已损坏</translation>
    </message>
    <message>
        <source>its pixel data is cut off</source>
        <translation>像素数据被截断</translation>
    </message>
    <message>
        <source>its pixel data does not match the image&apos;s size</source>
        <translation>像素数据与图片尺寸不符</translation>
    </message>
    <message>
        <source>no PNG signature</source>
        <translation>没有 PNG 文件签名</translation>
    </message>
    <message>
        <source>the file ends before its IEND chunk</source>
        <translation>文件在 IEND 块之前就结束了</translation>
    </message>
    <message>
        <source>a chunk is cut off</source>
        <translation>有一个数据块被截断</translation>
    </message>
    <message>
        <source>the checksum of chunk &quot;%1&quot; is wrong</source>
        <translation>数据块“%1”的校验和不对</translation>
    </message>
    <message>
        <source>it does not start with an IHDR chunk</source>
        <translation>文件不以 IHDR 块开头</translation>
    </message>
    <message>
        <source>its width or height is zero or too large</source>
        <translation>宽度或高度为零或过大</translation>
    </message>
    <message>
        <source>its IDAT chunks are not consecutive</source>
        <translation>IDAT 块不连续</translation>
    </message>
    <message>
        <source>it has no pixel data</source>
        <translation>没有像素数据</translation>
    </message>
    <message>
        <source>it has an invalid colour type</source>
        <translation>颜色类型无效</translation>
    </message>
    <message>
        <source>it has an invalid bit depth</source>
        <translation>位深度无效</translation>
    </message>
    <message>
        <source>damaged PNG image (libpng: %1)</source>
        <translation>PNG 图片已损坏（libpng：%1）</translation>
    </message>
    <message>
        <source>it is not a 16-bit grey or RGB image</source>
        <translation>它不是 16 位灰度或 RGB 图片</translation>
    </message>
</context>
<context>
    <name>pnm</name>
    <message>
        <source>damaged PNM image: %1</source>
        <translation>PNM 图片已损坏：%1</translation>
    </message>
    <message>
        <source>its %1 is not a number</source>
        <translation>其%1不是数字</translation>
    </message>
    <message>
        <source>its %1 is out of range</source>
        <translation>其%1超出范围</translation>
    </message>
    <message>
        <source>its header does not end before its pixel data</source>
        <translation>文件头没有在像素数据之前结束</translation>
    </message>
    <message>
        <source>its header has no ENDHDR line</source>
        <translation>文件头缺少 ENDHDR 行</translation>
    </message>
    <message>
        <source>its header has an unknown line &quot;%1&quot;</source>
        <translation>文件头有无法识别的行“%1”</translation>
    </message>
    <message>
        <source>its header lacks WIDTH, HEIGHT, DEPTH or MAXVAL</source>
        <translation>文件头缺少 WIDTH、HEIGHT、DEPTH 或 MAXVAL</translation>
    </message>
    <message>
        <source>its tuple type &quot;%1&quot; does not fit its depth</source>
        <translation>元组类型“%1”与深度不符</translation>
    </message>
    <message>
        <source>an image does not start with a PNM signature</source>
        <translation>有一张图片不是以 PNM 标识开头</translation>
    </message>
    <message>
        <source>its pixel data is cut off or not made of 0 and 1</source>
        <translation>像素数据被截断，或不是由 0 和 1 组成</translation>
    </message>
    <message>
        <source>a sample is larger than its maximum value</source>
        <translation>有采样值大于其最大值</translation>
    </message>
    <message>
        <source>its pixel data is cut off or not made of numbers</source>
        <translation>像素数据被截断，或不是由数字组成</translation>
    </message>
    <message>
        <source>its pixel data is cut off</source>
        <translation>像素数据被截断</translation>
    </message>
    <message>
        <source>it mixes float maps with other maps</source>
        <translation>浮点图与其他图混在一起</translation>
    </message>
    <message>
        <source>its float header is damaged or its data cut off</source>
        <translation>浮点图的文件头已损坏或数据被截断</translation>
    </message>
    <message>
        <source>it holds more than one float map</source>
        <translation>其中有不止一张浮点图</translation>
    </message>
    <message>
        <source>width</source>
        <translation>宽度</translation>
    </message>
    <message>
        <source>height</source>
        <translation>高度</translation>
    </message>
    <message>
        <source>depth</source>
        <translation>深度</translation>
    </message>
    <message>
        <source>maximum sample value</source>
        <translation>最大采样值</translation>
    </message>
</context>
<context>
    <name>run</name>
    <message>
        <source>the folder %1 has no entries</source>
        <translation>文件夹 %1 是空的，没有可加入的文件</translation>
    </message>
    <message>
        <source>The PDF went to standard output.</source>
        <translation>PDF 已写到标准输出。</translation>
    </message>
    <message>
        <source>stopped on request</source>
        <translation>应要求已停止</translation>
    </message>
</context>
<context>
    <name>start</name>
    <message>
        <source>no folder or pictures were given</source>
        <translation>没有给出文件夹或图片</translation>
    </message>
    <message>
        <source>&quot;%1&quot; does not exist</source>
        <translation>“%1”不存在</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is a folder: give one folder, or pictures of one folder</source>
        <translation>“%1”是一个文件夹：请只给一个文件夹，或同一个文件夹里的图片</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is in another folder than &quot;%2&quot;: the pictures of one folder are bound together</source>
        <translation>“%1”与“%2”不在同一个文件夹：只能把同一个文件夹里的图片装订在一起</translation>
    </message>
</context>
<context>
    <name>start_up</name>
    <message>
        <source>quirefold: the window cannot be shown: no display (DISPLAY is not set).
Start it in a desktop session, or bind without a window: quirefold FOLDER -o FILE
</source>
        <translation>quirefold：无法显示窗口：没有显示器（未设置 DISPLAY）。
请在桌面会话中启动，或不用窗口直接合成：quirefold 文件夹 -o 文件
</translation>
    </message>
</context>
<context>
    <name>system</name>
    <message>
        <source>the disk is read-only, nothing can be saved there</source>
        <translation>磁盘是只读的，不能在那里保存文件</translation>
    </message>
    <message>
        <source>the disk is full</source>
        <translation>磁盘已满</translation>
    </message>
    <message>
        <source>permission denied: this user may not do that there</source>
        <translation>权限不足：当前用户无权在那里这样做</translation>
    </message>
    <message>
        <source>the file is in use by another program</source>
        <translation>文件正被其他程序使用</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1（%2）</translation>
    </message>
    <message>
        <source>the path is longer than the system takes: move the folder up or shorten names</source>
        <translation>路径超出了系统能接受的长度：请把文件夹往上层移动，或缩短名称</translation>
    </message>
</context>
<context>
    <name>tiff</name>
    <message>
        <source>damaged TIFF image: a field lies past the end of the file</source>
        <translation>TIFF 图片已损坏：有字段位于文件末尾之后</translation>
    </message>
    <message>
        <source>damaged TIFF image: a field claims more data than the file holds</source>
        <translation>TIFF 图片已损坏：有字段声明的数据比文件实际拥有的多</translation>
    </message>
    <message>
        <source>it is a TIFF image with 16-bit samples and a horizontal predictor, which MuPDF decodes wrongly</source>
        <translation>它是带水平预测器的 16 位 TIFF 图片，MuPDF 会解码错误</translation>
    </message>
    <message>
        <source>it is a TIFF image with premultiplied (associated) alpha, which MuPDF decodes wrongly</source>
        <translation>它是带预乘（关联）透明通道的 TIFF 图片，MuPDF 会解码错误</translation>
    </message>
    <message>
        <source>it is a TIFF image whose Orientation field turns or mirrors it, which MuPDF ignores</source>
        <translation>它是由 Orientation 字段旋转或镜像的 TIFF 图片，MuPDF 会忽略该字段</translation>
    </message>
    <message>
        <source>it is a little-endian TIFF image with a colour map, which MuPDF reads wrongly</source>
        <translation>它是带调色板的小端序 TIFF 图片，MuPDF 会读取错误</translation>
    </message>
    <message>
        <source>damaged TIFF image: its image directories run in a loop</source>
        <translation>TIFF 图片已损坏：图像目录形成了循环</translation>
    </message>
</context>
</TS>
