// The translation window page; its application mounts here.
import '../styles/global.css'
